#pragma once

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QUrl>

#include <memory>

class QObject;

namespace norvel::test {

// A pass-through on 127.0.0.1 to one HTTP server (a cloud emulator) that holds answers back, as a slow
// network or a large library does: the answer to a request whose request line holds the marker reaches
// the client no sooner than the set time after the request went by. Everything else passes at once.
// It runs on a thread of its own, so it goes on forwarding while the test waits on another process.
//
//   HoldingProxy proxy(QUrl(emu->storeUrl()));
//   env.insert("NORVEL_FIRESTORE_BASE_URL", proxy.url() + "/v1");
//   proxy.hold("/users/" + uid + "/notes?", 3000);   // the listing of uid's notes, 3 s late
//   QTRY_VERIFY(proxy.held() > 0);                    // a client is waiting for one now
class HoldingProxy
{
public:
    explicit HoldingProxy(const QUrl &upstream);
    ~HoldingProxy();
    HoldingProxy(const HoldingProxy &) = delete;
    HoldingProxy &operator=(const HoldingProxy &) = delete;

    // "http://127.0.0.1:<port>": the upstream's address, through this proxy.
    QString url() const;
    // From now on, answers to requests whose request line contains marker are held for ms.
    void hold(const QByteArray &marker, int ms);
    // How many requests have matched the marker, and how many of their answers went on to the client.
    int held() const;
    int released() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread, owns the server and the connections
    quint16 m_port = 0;
};

} // namespace norvel::test
