// The deployed access rules (cloud/firestore.rules) on the real document store emulator: each user
// reaches only their own documents, public documents are readable signed out, and feedback is written
// only as its own author.
#include "cloud_emulators.h"

#include <QJsonArray>
#include <QtTest>

using namespace norvel::test;

namespace {

QJsonObject stringField(const QString &value)
{
    // A one-field map, with the field named "t", for write bodies.
    return {{"t", QJsonObject{{"stringValue", value}}}};
}

} // namespace

class CloudRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void notesReachOnlyTheirOwner_data();
    void notesReachOnlyTheirOwner();
    void publicDocumentsReadSignedOut();
    void feedbackOnlyAsItsAuthor_data();
    void feedbackOnlyAsItsAuthor();
};

// Each row is one kind of access to user a's note, run by attempt() below.
void CloudRulesTest::notesReachOnlyTheirOwner_data()
{
    QTest::addColumn<QString>("verb");
    QTest::newRow("get") << "get";
    QTest::newRow("list") << "list";
    QTest::newRow("query") << "query";
    QTest::newRow("write") << "write";
    QTest::newRow("delete") << "delete";
}

void CloudRulesTest::notesReachOnlyTheirOwner()
{
    QFETCH(QString, verb);
    REQUIRE_CLOUD_EMULATORS(emu);
    const QString project = emu->newProject();
    const EmulatorUser a = emu->signUp(QStringLiteral("a"));
    const EmulatorUser b = emu->signUp(QStringLiteral("b"));
    const QString note = QStringLiteral("users/%1/notes/n1").arg(a.uid);
    // The note is written through putPlain, so it exists before any token is tried.
    emu->putPlain(project, note, {{"title", "A's note"}});

    // Returns the HTTP status of one access of the row's kind, made with the given token; an empty
    // token sends the request signed out.
    const auto attempt = [&](const QString &token) {
        if (verb == QLatin1String("get"))
            return emu->send("GET", emu->documentUrl(project, note), {}, token).status;
        if (verb == QLatin1String("list"))
            return emu->send("GET", emu->documentUrl(project, QStringLiteral("users/%1/notes").arg(a.uid)), {}, token)
                .status;
        // The query runs under a's user document and reads its notes subcollection, so it covers
        // the collection as a whole, not only one document.
        if (verb == QLatin1String("query")) {
            const QJsonObject query{
                {"structuredQuery", QJsonObject{{"from", QJsonArray{QJsonObject{{"collectionId", "notes"}}}}}}};
            return emu
                ->send("POST", emu->documentUrl(project, QStringLiteral("users/%1").arg(a.uid)) + ":runQuery", query,
                       token)
                .status;
        }
        if (verb == QLatin1String("write"))
            return emu->send("PATCH", emu->documentUrl(project, note), {{"fields", stringField("x")}}, token).status;
        // Any verb not matched above is treated as a delete.
        return emu->send("DELETE", emu->documentUrl(project, note), {}, token).status;
    };

    QCOMPARE(attempt(b.idToken), 403);
    QCOMPARE(attempt(QString()), 403);
    // The note is checked after the refused attempts and before a's own, because a's write or
    // delete would change or remove it.
    QCOMPARE(emu->plain(project, note)->value("title").toString(), QStringLiteral("A's note"));
    // The owner passes for every verb, so the refusals above come from the rules and not from a
    // malformed request.
    QCOMPARE(attempt(a.idToken), 200);
}

void CloudRulesTest::publicDocumentsReadSignedOut()
{
    REQUIRE_CLOUD_EMULATORS(emu);
    const QString project = emu->newProject();
    const EmulatorUser a = emu->signUp(QStringLiteral("a"));
    emu->putPlain(project, QStringLiteral("admin_notices/n1"), {{"title", "Hello"}});
    emu->putPlain(project, QStringLiteral("config/demo_notes/languages/en"), {{"title", "Demo"}});
    emu->putPlain(project, QStringLiteral("config/feedback_cadence"), {{"first_after_days", 3}});

    // Each check runs once signed out and once as a signed-in user.
    for (const QString &token : {QString(), a.idToken}) {
        // Listing the notices collection, not only reading one document, is allowed.
        QCOMPARE(emu->send("GET", emu->documentUrl(project, QStringLiteral("admin_notices")), {}, token).status, 200);
        QCOMPARE(
            emu->send("GET", emu->documentUrl(project, QStringLiteral("config/demo_notes/languages/en")), {}, token)
                .status,
            200);
        QCOMPARE(
            emu->send("GET", emu->documentUrl(project, QStringLiteral("config/feedback_cadence")), {}, token).status,
            200);
        // Read-only for everyone but the team.
        QCOMPARE(emu->send("PATCH", emu->documentUrl(project, QStringLiteral("admin_notices/n2")),
                           {{"fields", stringField("x")}}, token)
                     .status,
                 403);
        QCOMPARE(emu->send("PATCH", emu->documentUrl(project, QStringLiteral("config/feedback_cadence")),
                           {{"fields", stringField("x")}}, token)
                     .status,
                 403);
    }
}

void CloudRulesTest::feedbackOnlyAsItsAuthor_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QJsonValue>("signedOutValue");
    // The two collections name the author field differently and mark signed-out feedback
    // differently: a null value for ratings and the string "anonymous" for problem reports.
    QTest::newRow("ratings") << "feedback_responses"
                             << "user_id" << QJsonValue(QJsonValue::Null);
    QTest::newRow("problem reports") << "feedback_reports"
                                     << "userId" << QJsonValue("anonymous");
}

void CloudRulesTest::feedbackOnlyAsItsAuthor()
{
    QFETCH(QString, collection);
    QFETCH(QString, field);
    QFETCH(QJsonValue, signedOutValue);
    REQUIRE_CLOUD_EMULATORS(emu);
    const QString project = emu->newProject();
    const EmulatorUser a = emu->signUp(QStringLiteral("a"));
    const EmulatorUser b = emu->signUp(QStringLiteral("b"));
    // Turns the row's plain JSON value into a typed store value: null becomes nullValue and
    // anything else becomes stringValue.
    const auto typed = [](const QJsonValue &v) {
        return v.isNull() ? QJsonObject{{"nullValue", QJsonValue::Null}} : QJsonObject{{"stringValue", v}};
    };
    // A POST to the collection creates a document with a new id each time, so repeated creates
    // never collide.
    const auto create = [&](const QJsonValue &author, const QString &token) {
        return emu
            ->send("POST", emu->documentUrl(project, collection), {{"fields", QJsonObject{{field, typed(author)}}}},
                   token)
            .status;
    };

    // Accepted: a's own uid with a's token, and the signed-out marker with no token.
    QCOMPARE(create(a.uid, a.idToken), 200);
    QCOMPARE(create(signedOutValue, QString()), 200);
    // Refused: another user's uid, a uid sent signed out, and the signed-out marker sent while
    // signed in.
    QCOMPARE(create(a.uid, b.idToken), 403);
    QCOMPARE(create(a.uid, QString()), 403);
    QCOMPARE(create(signedOutValue, a.idToken), 403);
    // Nobody reads feedback back.
    QCOMPARE(emu->send("GET", emu->documentUrl(project, collection), {}, a.idToken).status, 403);
}

// Runs the test cases without a GUI application object.
QTEST_GUILESS_MAIN(CloudRulesTest)
#include "cloud_rules_test.moc"
