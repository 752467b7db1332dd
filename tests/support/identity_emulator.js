// Serves the identity emulator of firebase-tools on 127.0.0.1 at a free port and prints "port N" once it
// listens. Started without the firebase command, which would also claim fixed ports for its hub and logs.
//   node identity_emulator.js FIREBASE_TOOLS_DIR PROJECT_ID
const { createApp } = require(process.argv[2] + "/lib/emulator/auth/server");

createApp(process.argv[3]).then(
  (app) => {
    const server = app.listen(0, "127.0.0.1", () => console.log("port " + server.address().port));
  },
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
