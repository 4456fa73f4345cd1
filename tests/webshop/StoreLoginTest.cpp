/*
 * Runs StoreLogin against a local HTTPS test server and checks everything the login leaves behind:
 * the returned context, the activity log, the message boxes, the standard error stream and the
 * requests the server saw. A test scripts the server's answer, builds a ShopWindow for that
 * server, changes the fields it is about and then calls Login, which gathers the results in a Run.
 * The scripted prompts are shared by the tests and emptied before each one, so a count of boxes
 * refers to the current row. Most tests are table driven: a slot ending in _data fills the rows
 * that the slot of the same name fetches.
 */
#include <ScriptedPrompts.h>
#include <StoreLogin.h>
#include <TransferLibrary.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <iostream>
#include <sstream>

#include "ShopWindow.h"

// QTest::addColumn and QFETCH carry the enum in a QVariant, which needs this declaration. It has
// to stand at global scope, so it cannot move into the unnamed namespace below.
Q_DECLARE_METATYPE(LoginWording)

enum class ShopFault { UntrustedCertificate, UntrustedByTheBundle, UnknownHost, RefusedConnection };
// Declared outside the unnamed namespace for the same reason, as the macro specializes a Qt
// template.
Q_DECLARE_METATYPE(ShopFault)

namespace {

constexpr char kLoginTarget[] = "/store-api/account/login";

// Catches what the login writes to the standard error stream.
class ErrorStreamCapture {
 public:
  // captured_ must be declared before previous_: members are built in that order, and this
  // initializer already hands out the buffer of captured_.
  ErrorStreamCapture() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
  // Puts the old buffer back before captured_ is destroyed; otherwise std::cerr would keep a
  // pointer to a dead buffer and the next write would use it.
  ~ErrorStreamCapture() { std::cerr.rdbuf(previous_); }
  std::string Text() const { return captured_.str(); }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

// Joins with CR LF, the line end of ActivityLog::Text. The text edit itself returns plain LF, so a
// comparison with the widget has to convert first.
QString Lines(std::initializer_list<QString> lines) {
  QStringList list(lines);
  return list.join(QStringLiteral("\r\n"));
}

// A loopback port on which nothing listens: one that was free a moment ago.
int ClosedLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed structure leaves the port at 0, which asks the system to choose a free one.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), size);
  // Reads back the port that bind chose. The size is passed by address because the call also
  // writes the length of the result to it.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  // The socket was bound but never put into the listening state, and closing it gives the port up,
  // so a connection attempt there is refused.
  close(fd);
  return ntohs(address.sin_port);
}

// The error box of the operation that logged in, with what failed.
void VerifyFailureNotice(const Prompt& notice, LoginWording wording, const QString& sentence) {
  // A failed QCOMPARE returns from this helper only. The test is marked as failed, but the calling
  // slot goes on with its next statement.
  QCOMPARE(notice.icon, PromptIcon::Error);
  QCOMPARE(notice.buttons, PromptButtons::Ok);
  QVERIFY(notice.topmost);
  // Only the upload adds the sentence that the scans stay on the scanner. For a cart deletion the
  // box holds the failure sentence and nothing else.
  if (wording == LoginWording::CartUpload) {
    QCOMPARE(notice.caption, QStringLiteral("Übertragung fehlgeschlagen"));
    QCOMPARE(notice.text, sentence + QStringLiteral("\r\n\r\nDie Scans bleiben auf dem Scanner."));
  } else {
    QCOMPARE(notice.caption, QStringLiteral("Warenkorb nicht gelöscht"));
    QCOMPARE(notice.text, sentence);
  }
}

}  // namespace

// Every test goes through Login, so the objects a login needs are set up in one place. The private
// slots are found by Qt Test through the meta-object, which is why a new test has to be a slot
// here.
class StoreLoginTest : public QObject {
  Q_OBJECT

 private:
  struct Run {
    // Empty when the login failed. An empty token inside a present context is a different result
    // and counts as success.
    std::optional<ShopContext> context;
    QString log;
    std::string errors;
  };

  // Builds the transfer objects anew for each call, so two logins on one window share the widgets,
  // the form and the background work but no transfer handle. The results are copied into the Run
  // before the locals go away.
  Run Login(ShopWindow& window, LoginWording wording) {
    const TransferLibrary library;
    // The handle is built from the library and declared after it, so it is destroyed first.
    TransferHandle handle(library);
    ActivityLog log(window.activityLog);
    ShopTransfers transfers(window.work);
    // Lives until the end of the function, so the stream is redirected during StoreLogin and
    // restored on return. Its text has to be read before that.
    ErrorStreamCapture errors;
    Run run;
    run.context = StoreLogin(handle, log, wording, window.form, prompts, transfers);
    run.log = log.Text();
    run.errors = errors.Text();
    return run;
  }

  ScriptedPrompts prompts;

 private slots:
  // Qt Test calls init before each test function and again before each data row. Without it the
  // boxes of earlier rows would be counted by the next one.
  void init() { prompts.Forget(); }

  // The expected bodies are compared byte for byte, so they also fix the order of the members,
  // password before username, and the absence of blanks between them.
  void theBodyHoldsBothFieldsWhole_data() {
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("umlauts as UTF-8")
        << QStringLiteral("Jürgen Müller") << QStringLiteral("Paß")
        << QByteArray("{\"password\":\"Pa\xC3\x9F\",\"username\":\"J\xC3\xBCrgen M\xC3\xBCller\"}");
    QTest::newRow("quote and backslash escaped")
        << QStringLiteral("a") << QStringLiteral("x\"y\\z")
        << QByteArray("{\"password\":\"x\\\"y\\\\z\",\"username\":\"a\"}");
    QTest::newRow("empty fields") << QString() << QString() << QByteArray(R"({"password":"","username":""})");
    QTest::newRow("two letters, nothing after them")
        << QStringLiteral("ab") << QStringLiteral("cd") << QByteArray(R"({"password":"cd","username":"ab"})");
    QTest::newRow("blanks kept, tab escaped") << QStringLiteral(" u ") << QStringLiteral("\tp ")
                                              << QByteArray(R"({"password":"\tp ","username":" u "})");
    // A lone surrogate, here D800, has no UTF-8 form. The login is still sent, with that one field
    // empty and the other unchanged.
    QTest::newRow("text that is no valid UTF-16 sends an empty value")
        << QString(QChar(0xD800)) << QStringLiteral("p") << QByteArray(R"({"password":"p","username":""})");
    QTest::newRow("euro sign beyond Latin-1")
        << QStringLiteral("€") << QStringLiteral("x")
        << QByteArray("{\"password\":\"x\",\"username\":\"\xE2\x82\xAC\"}");
  }

  void theBodyHoldsBothFieldsWhole() {
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QByteArray, body);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"t"})"});
    ShopWindow window(server);
    window.userName->setText(userName);
    window.password->setText(password);

    // Logs in once with each wording on the same window. The wording changes log lines and boxes
    // but must not change what is sent, so the second body has to equal the first.
    Login(window, LoginWording::CartUpload);
    Login(window, LoginWording::CartDeletion);

    const std::vector<RecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 2u);
    QCOMPARE(QByteArray::fromStdString(requests[0].body), body);
    QCOMPARE(requests[1].body, requests[0].body);
    // A login has no token of its own yet and sends this fixed value in the token header. The
    // access key comes from the window's applicationKey field.
    QCOMPARE(requests[0].Header("sw-context-token"), std::string("qa-pilotcase-word"));
    QCOMPARE(requests[0].Header("sw-access-key"), std::string("SWSCKEY123"));
  }

  // A row gives the server's answer and what must follow from it. Three groups result: a status
  // other than 200, a 200 without a usable token, and a 200 with one.
  void everyOutcomeIsLogged_data() {
    QTest::addColumn<LoginWording>("wording");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    // What follows the first two log lines, which the test puts together itself from the outcome
    // and the server's address.
    QTest::addColumn<QString>("logTail");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<QByteArray>("token");
    // Start of the JSON library's message as written to standard error, or empty when nothing may
    // be written there. Only the start is given, so the rest of the message is left open.
    QTest::addColumn<QString>("errorStart");
    // One more header line for the answer, or empty for none.
    QTest::addColumn<QByteArray>("headerLine");

    // With status 200 the step 2 line depends on the wording: a deletion speaks of the auth
    // response, an upload of the response. For other statuses the rows of both wordings expect the
    // same line.
    const QString authOk = QStringLiteral("Step 2: checking auth response [successful - http 200]");
    const QString uploadOk = QStringLiteral("Step 2: checking response [successful - http 200]");
    const QString masked = QStringLiteral("Step 3: obtaining context token [***]");
    const QString noToken = QStringLiteral("Step 3: error obtaining context token");
    // In the log each string of this body is replaced by its length: 3 for the status, 39 for the
    // code, 12 for the title and 33 for the detail.
    const QByteArray badCredentials =
        R"({"errors":[{"status":"401","code":"CHECKOUT__CUSTOMER_AUTH_BAD_CREDENTIALS","title":"Unauthorized","detail":"Invalid username and/or password."}]})";

    QTest::newRow("token, cart deletion")
        << LoginWording::CartDeletion << 200
        << QByteArray(R"({"contextToken":"Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z"})") << Lines({authOk, masked})
        << true << QByteArray("Ab3dEf6hIj9kLm2nOp5qRs8tUv1wXy4z") << QString() << QByteArray();
    QTest::newRow("token, cart upload")
        << LoginWording::CartUpload << 200 << QByteArray(R"( {"other":[1,2],"contextToken":"tok"} )")
        << Lines({uploadOk, masked}) << true << QByteArray("tok") << QString() << QByteArray();
    // The member is there and is a string, so the login counts as successful although the token
    // has no characters. No token header competes with it in this row.
    QTest::newRow("empty token succeeds")
        << LoginWording::CartDeletion << 200 << QByteArray(R"({"contextToken":""})")
        << Lines({authOk, masked}) << true << QByteArray("") << QString() << QByteArray();
    // The answer to a login shows only its structure, never its text.
    QTest::newRow("401 with body")
        << LoginWording::CartDeletion << 401 << badCredentials
        << Lines({QStringLiteral("Step 2: checking response [error - http 401]"),
                  QStringLiteral(R"([{"errors":[{"status":3,"code":39,"title":12,"detail":33}]}])")})
        << false << QByteArray() << QString() << QByteArray();
    // The test adds a Location header to the answer, so there is a target that could be followed.
    // The single recorded request shows that it was not, and the body moved is logged as 5 bytes.
    QTest::newRow("301 not followed")
        << LoginWording::CartUpload << 301 << QByteArray("moved")
        << Lines({QStringLiteral("Step 2: checking response [error - http 301]"),
                  QStringLiteral("[5 bytes, no JSON]")})
        << false << QByteArray() << QString() << QByteArray();
    // Only 200 carries a login; a shop answering otherwise has not logged the customer in.
    QTest::newRow("201 with a token is no success")
        << LoginWording::CartUpload << 201 << QByteArray(R"({"contextToken":"leak2010"})")
        << Lines({QStringLiteral("Step 2: checking response [error - http 201]"),
                  QStringLiteral(R"([{"contextToken":8}])")})
        << false << QByteArray() << QString() << QByteArray();
    // The token stands in the header, where a 200 would have it accepted. The status is decided
    // first, so it is neither used nor shown.
    QTest::newRow("204 with a token header is no success")
        << LoginWording::CartDeletion << 204 << QByteArray()
        << Lines({QStringLiteral("Step 2: checking response [error - http 204]"),
                  QStringLiteral("[0 bytes, no JSON]")})
        << false << QByteArray() << QString() << QByteArray("sw-context-token: leak2040");
    // The size counts bytes as received: the ü takes two and CR LF another two, which makes 9 + 2
    // + 5 = 16.
    QTest::newRow("an error body that is no JSON shows its size")
        << LoginWording::CartDeletion << 500 << QByteArray("Ung\xC3\xBCltig\r\nZeile")
        << Lines({QStringLiteral("Step 2: checking response [error - http 500]"),
                  QStringLiteral("[16 bytes, no JSON]")})
        << false << QByteArray() << QString() << QByteArray();
    QTest::newRow("200 with empty body")
        << LoginWording::CartDeletion << 200 << QByteArray() << Lines({authOk, noToken}) << false
        << QByteArray()
        << QStringLiteral(
               "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
               "parsing value - unexpected end of input")
        << QByteArray();
    // A member called token is not taken for contextToken, so the lookup fails just as it would
    // for an empty object.
    QTest::newRow("no token member") << LoginWording::CartUpload << 200 << QByteArray(R"({"token":"abc"})")
                                     << Lines({uploadOk, noToken}) << false << QByteArray()
                                     << QStringLiteral(
                                            "[json.exception.out_of_range.403] key 'contextToken' not found")
                                     << QByteArray();
    QTest::newRow("numeric token")
        << LoginWording::CartDeletion << 200 << QByteArray(R"({"contextToken":42})")
        << Lines({authOk, noToken}) << false << QByteArray()
        << QStringLiteral("[json.exception.type_error.302] type must be string, but is number")
        << QByteArray();
    QTest::newRow("not an object") << LoginWording::CartDeletion << 200 << QByteArray(R"(["contextToken"])")
                                   << Lines({authOk, noToken}) << false << QByteArray()
                                   << QStringLiteral(
                                          "[json.exception.type_error.304] cannot use at() with array")
                                   << QByteArray();
    // The first object is 20 characters long, so the error is reported at column 21, where the
    // second one begins. A valid token in front does not help when the text as a whole is no
    // single JSON value.
    QTest::newRow("something after the value")
        << LoginWording::CartDeletion << 200 << QByteArray(R"({"contextToken":"a"}{})")
        << Lines({authOk, noToken}) << false << QByteArray()
        << QStringLiteral("[json.exception.parse_error.101] parse error at line 1, column 21")
        << QByteArray();
    // Comments are not part of JSON and the parser is expected to refuse them, so the error is at
    // the very first character.
    QTest::newRow("comment")
        << LoginWording::CartDeletion << 200 << QByteArray(R"(/*x*/{"contextToken":"a"})")
        << Lines({authOk, noToken}) << false << QByteArray()
        << QStringLiteral(
               "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
               "parsing value - invalid literal")
        << QByteArray();

    // The body is valid JSON without contextToken, and the token header fills the gap. Nothing
    // goes to standard error then, although the same body without the header would be a failure.
    QTest::newRow("token only in the header")
        << LoginWording::CartUpload << 200 << QByteArray(R"({"apiAlias":"array_struct"})")
        << Lines({uploadOk, masked}) << true << QByteArray("fromHeader0123") << QString()
        << QByteArray("sw-context-token: fromHeader0123");
    // Header names are compared without regard to case. The header also makes up for a body that
    // cannot be parsed at all, here an empty one.
    QTest::newRow("header name in other case, no body")
        << LoginWording::CartDeletion << 200 << QByteArray() << Lines({authOk, masked}) << true
        << QByteArray("fromHeader4567") << QString() << QByteArray("SW-Context-Token: fromHeader4567");
    QTest::newRow("a token in the body wins")
        << LoginWording::CartDeletion << 200 << QByteArray(R"({"contextToken":"fromBody0123"})")
        << Lines({authOk, masked}) << true << QByteArray("fromBody0123") << QString()
        << QByteArray("sw-context-token: fromHeader0123");
    // An empty token in the body is the last resort: it is used when no header offers a better
    // one, as in the row for the empty token above, and dropped when one does.
    QTest::newRow("an empty token in the body gives way to the header")
        << LoginWording::CartUpload << 200 << QByteArray(R"({"contextToken":""})")
        << Lines({uploadOk, masked}) << true << QByteArray("fromHeader0123") << QString()
        << QByteArray("sw-context-token: fromHeader0123");
    // An empty header value counts as no header, so the result and the message are those of the
    // body alone.
    QTest::newRow("an empty header holds no token")
        << LoginWording::CartUpload << 200 << QByteArray(R"({"token":"leak0123"})")
        << Lines({uploadOk, noToken}) << false << QByteArray()
        << QStringLiteral("[json.exception.out_of_range.403] key 'contextToken' not found")
        << QByteArray("sw-context-token:");
    // Both leak values have 8 characters and appear as 8. The number 1 and the empty array are not
    // strings and are shown as they are.
    QTest::newRow("token members of an error body")
        << LoginWording::CartDeletion << 401
        << QByteArray(R"({"errors":[],"contextToken":"leak0123","data":{"token" : "leak4567","n":1}})")
        << Lines({QStringLiteral("Step 2: checking response [error - http 401]"),
                  QStringLiteral(R"([{"errors":[],"contextToken":8,"data":{"token":8,"n":1}}])")})
        << false << QByteArray() << QString() << QByteArray();
  }

  // Runs one row and checks all the traces of the login against each other, so an outcome cannot
  // be logged one way and reported to the user in another.
  void everyOutcomeIsLogged() {
    QFETCH(LoginWording, wording);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, logTail);
    QFETCH(bool, succeeds);
    QFETCH(QByteArray, token);
    QFETCH(QString, errorStart);
    QFETCH(QByteArray, headerLine);
    TestHttpsServer server;
    // Sent with every status, so that following a redirect would show up as a second request or a
    // different result.
    std::vector<std::string> headerLines{"Location: /elsewhere"};
    if (!headerLine.isEmpty()) {
      headerLines.push_back(headerLine.toStdString());
    }
    server.Answer("POST", kLoginTarget, {status, answer.toStdString(), headerLines});
    ShopWindow window(server);
    // Text of an earlier operation. The comparison with the whole widget below fails if the login
    // appends to it instead of starting afresh.
    window.activityLog->setPlainText(QStringLiteral("previous operation"));

    const Run run = Login(window, wording);

    // The first line says how the login ended, written once it has.
    const QString outcome = succeeds        ? QStringLiteral("successful")
                            : status != 200 ? QStringLiteral("failed - http %1").arg(status)
                                            : QStringLiteral("failed - no context token");
    // The url line quotes the address field with the login path added, and both come before the
    // part that the row supplies.
    const QString expected = Lines({QStringLiteral("Step 1: Auth to webshop [%1]").arg(outcome),
                                    QStringLiteral("[url='%1/store-api/account/login']")
                                        .arg(QString::fromStdString(server.BaseAddress())),
                                    logTail});
    QCOMPARE(run.log, expected);
    // The widget separates its lines with LF, so the expected text is converted before it is
    // compared. The log object and the visible log have to agree.
    QCOMPARE(window.activityLog->toPlainText(),
             QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(run.context.has_value(), succeeds);
    // The token may be read only when there is a context; for a failed login run.context is empty.
    if (succeeds) {
      QCOMPARE(QByteArray::fromStdString(run.context->token), token);
    }
    // One request means that no redirect was followed and no attempt was repeated, whatever the
    // status was.
    QCOMPARE(server.Requests().size(), 1u);

    // The two kinds of failure exclude each other and get different boxes: an error status gives a
    // warning to check the login data, an unreadable 200 gives the error box of the operation.
    const bool errorStatus = status != 200;
    const bool unreadable = !errorStatus && !succeeds;
    // A successful login shows no box, and a failed one shows exactly one. The front element read
    // below exists only because of this check, which leaves the function when it fails.
    QCOMPARE(prompts.Shown().size(), errorStatus || unreadable ? 1u : 0u);
    if (unreadable) {
      VerifyFailureNotice(prompts.Shown().front(), wording,
                          QStringLiteral("Die Antwort des Webshops konnte nicht gelesen werden."));
    }
    // This box does not depend on the wording. With no installation address in the form, the link
    // it quotes is the address field followed by /store-api/.
    if (errorStatus) {
      const Prompt& notice = prompts.Shown().front();
      QCOMPARE(notice.icon, PromptIcon::Warning);
      QCOMPARE(notice.buttons, PromptButtons::Ok);
      QVERIFY(notice.topmost);
      QVERIFY(!notice.caption.isEmpty());
      QCOMPARE(notice.text,
               QStringLiteral(
                   "Authentifizierung fehlgeschlagen! Bitte prüfen Sie:\r\n\r\n1. Internetverbindung\r\n2. "
                   "Benutzername und Passwort\r\n3. Link zum Webshop (%1/store-api/)")
                   .arg(QString::fromStdString(server.BaseAddress())));
    }

    // Rows with an error status leave errorStart empty as well: their body is not parsed for a
    // token, so no parsing error may be written.
    if (errorStart.isEmpty()) {
      QCOMPARE(run.errors, std::string());
    } else {
      const std::string start = "JSON Parsing error: " + errorStart.toStdString();
      // rfind with position 0 finds the text only at the very beginning, so this is a prefix test.
      // On failure the captured text is printed.
      QVERIFY2(run.errors.rfind(start, 0) == 0, run.errors.c_str());
      // One line break, and that at the end, means a message of a single line.
      QCOMPARE(std::count(run.errors.begin(), run.errors.end(), '\n'), 1);
      QVERIFY(run.errors.back() == '\n');
    }

    // Neither the password nor the token ever shows.
    for (const QString& secret :
         {window.password->text(), QStringLiteral("Ab3dEf6h"), QStringLiteral("tok]"),
          QStringLiteral("fromHeader"), QStringLiteral("fromBody"), QStringLiteral("leak")}) {
      // The list looks for tok] with the bracket because the log's own words contain token. The
      // other entries are beginnings shared by several rows' tokens, so a partly shown token is
      // found too.
      QVERIFY(!run.log.contains(secret));
      QVERIFY(!QString::fromStdString(run.errors).contains(secret));
    }
  }

  // A shop or proxy error page that repeats the login request, in whatever
  // form, shows the password nowhere: the log shows the answer's structure
  // and sizes, never its text.
  void anErrorPageRepeatingTheLoginShowsNoPassword_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("page");
    // The text between the square brackets of the last log line: the structure of a JSON answer
    // with lengths, or its size in bytes when it is no JSON.
    QTest::addColumn<QString>("shown");
    // The password is Zahn"Pflege/ü 7& (see the test below).
    const QByteArray body =
        "{\"password\":\"Zahn\\\"Pflege/\xC3\xBC 7&\",\"username\":\"kunde@example.com\"}";
    // The password as UTF-8 has 17 bytes, as the ü takes two. The expected lengths below are
    // counted in these bytes.
    const QByteArray password = "Zahn\"Pflege/\xC3\xBC 7&";
    // The echo as the string value "detail" of a JSON error: its bytes once
    // the JSON is read, and the page.
    const auto inDetail = [](const QByteArray& echo) {
      // The backslash has to be replaced first; done later, it would double the backslashes that
      // the other two replacements add.
      QByteArray escaped = echo;
      escaped.replace("\\", "\\\\").replace("\"", "\\\"").replace("\n", "\\n");
      return QByteArray("{\"errors\":[{\"detail\":\"") + escaped + "\"}]}";
    };
    // Expects the length of the string after its escapes are read, so callers pass the size of the
    // echo and not the size of its escaped form.
    const auto detailOf = [](qsizetype bytes) {
      return QStringLiteral(R"({"errors":[{"detail":%1}]})").arg(bytes);
    };
    // The body of 64 bytes falls into five pieces of at most 13 bytes, each followed by a line
    // feed, which makes 69. The password is split between the second and the third piece.
    QByteArray wrapped;
    for (qsizetype at = 0; at < body.size(); at += 13) {
      wrapped += body.mid(at, 13) + "\n";
    }
    QByteArray urlEncoded = body;
    // Each round encodes the percent signs of the one before, so a quote goes from %22 to %2522
    // and then to %252522.
    for (int round = 0; round < 3; ++round) {
      urlEncoded = urlEncoded.toPercentEncoding();
    }
    // In Latin-1 the ü is the single byte FC, which is not valid UTF-8. The page built from it
    // therefore does not count as JSON and only its size is logged.
    const QByteArray latin1 = QString::fromUtf8(password).toLatin1();

    // The words in front have 13 bytes and the body 64, together 77. They also keep the page from
    // being JSON although it contains a whole JSON object.
    QTest::newRow("as sent") << 400 << QByteArray("Bad Request: ") + body
                             << QStringLiteral("77 bytes, no JSON");
    // The 14 are the bytes of the words Invalid login with the blank after them.
    QTest::newRow("escaped inside the shop's JSON")
        << 401 << inDetail("Invalid login " + body) << detailOf(14 + body.size());
    QTest::newRow("URL-encoded by a proxy")
        << 403 << QByteArray("denied: password=Zahn%22Pflege%2F%C3%BC+7%26&username=kunde%40example.com")
        << QStringLiteral("73 bytes, no JSON");
    QTest::newRow("base64") << 401 << inDetail(body.toBase64()) << detailOf(body.toBase64().size());
    QTest::newRow("hard-wrapped") << 401 << inDetail(wrapped) << detailOf(wrapped.size());
    // An echo without the last character would escape a search for the whole password. Of its 17
    // bytes 16 are left, and only that number may appear.
    QTest::newRow("cut one character short") << 401 << inDetail(password.chopped(1)) << detailOf(16);
    // The change of case keeps the length at 17 and defeats a comparison that heeds case.
    QTest::newRow("upper-cased") << 401 << inDetail(password.toUpper()) << detailOf(17);
    QTest::newRow("URL-encoded three times") << 401 << inDetail(urlEncoded) << detailOf(urlEncoded.size());
    QTest::newRow("re-encoded as Latin-1 in JSON")
        << 401 << inDetail(latin1) << QStringLiteral("%1 bytes, no JSON").arg(inDetail(latin1).size());
    QTest::newRow("on an HTML debug page")
        << 500
        << QByteArray("<pre>{&quot;password&quot;:&quot;Zahn\\&quot;Pflege/\xC3\xBC 7&amp;&quot;}</pre>")
        << QStringLiteral("73 bytes, no JSON");
  }

  // The log must end with the row's structure or size, and no recognizable piece of the password
  // or user name may stand anywhere before it.
  void anErrorPageRepeatingTheLoginShowsNoPassword() {
    QFETCH(int, status);
    QFETCH(QByteArray, page);
    QFETCH(QString, shown);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {status, page.toStdString()});
    ShopWindow window(server);
    window.password->setText(QStringLiteral("Zahn\"Pflege/ü 7&"));

    const Run run = Login(window, LoginWording::CartUpload);

    QVERIFY(!run.context);
    QCOMPARE(server.Requests().size(), 1u);
    // The first bracket closes the status line, so this also proves that the structure has a line
    // of its own directly after it.
    QVERIFY2(run.log.endsWith(QStringLiteral("]\r\n[") + shown + QLatin1Char(']')), qPrintable(run.log));
    // Fragments are searched rather than the whole password, in both cases of letters, because the
    // rows split, shorten and upper-case it.
    for (const QString& part : {QStringLiteral("Pflege"), QStringLiteral("PFLEGE"), QStringLiteral("Zahn"),
                                QStringLiteral("ZAHN"), QStringLiteral("kunde")}) {
      QVERIFY2(!run.log.contains(part), qPrintable(part));
    }
    QVERIFY(!window.activityLog->toPlainText().contains(QStringLiteral("Pflege")));
    // The boxes are checked as well, since an error status always leads to one and its text could
    // quote the answer too.
    QVERIFY(!prompts.ShownTexts().join(QString()).contains(QStringLiteral("Pflege")));
  }

  void aTransportFailureLogsTheWordingsLineAndShowsWhatFailed_data() {
    QTest::addColumn<LoginWording>("wording");
    QTest::addColumn<QString>("line");
    // The line ends with the transfer library's words.
    QTest::newRow("cart deletion") << LoginWording::CartDeletion
                                   << QStringLiteral(
                                          "Step 2: checking auth response [error] (Empty reply from server)");
    QTest::newRow("cart upload") << LoginWording::CartUpload
                                 << QStringLiteral(
                                        "Step 2: checking response [error] (Empty reply from server)");
  }

  // The connection is made and the request sent, but no answer comes. That is reported as an
  // interruption, with the operation's error box and without a parsing message.
  void aTransportFailureLogsTheWordingsLineAndShowsWhatFailed() {
    QFETCH(LoginWording, wording);
    QFETCH(QString, line);
    TestHttpsServer server;
    ScriptedAnswer hangUp;
    // Makes the server close the connection in place of answering, which libcurl reports as an
    // empty reply.
    hangUp.closeWithoutAnswer = true;
    server.Answer("POST", kLoginTarget, hangUp);
    ShopWindow window(server);

    const Run run = Login(window, wording);

    QVERIFY(!run.context);
    QCOMPARE(run.log, Lines({QStringLiteral("Step 1: Auth to webshop [failed - connection interrupted]"),
                             QStringLiteral("[url='%1/store-api/account/login']")
                                 .arg(QString::fromStdString(server.BaseAddress())),
                             line}));
    QCOMPARE(prompts.Shown().size(), 1u);
    VerifyFailureNotice(prompts.Shown().front(), wording,
                        QStringLiteral("Die Verbindung zum Webshop ist abgebrochen."));
    QCOMPARE(run.errors, std::string());
  }

  // The refusal comes from libcurl before a connection is opened, so the log line ends with its
  // words in brackets while the box gives the reason in the user's terms.
  void onlyAnHttpsAddressGetsThePassword_data() {
    QTest::addColumn<LoginWording>("wording");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("line");
    const QString refusal = QStringLiteral(" (Protocol \"http\" not supported or disabled in libcurl)");
    const QString upload = QStringLiteral("Step 2: checking response [error]") + refusal;
    const QString deletion = QStringLiteral("Step 2: checking auth response [error]") + refusal;
    QTest::newRow("http, cart upload") << LoginWording::CartUpload << QStringLiteral("http://") << upload;
    QTest::newRow("http, cart deletion")
        << LoginWording::CartDeletion << QStringLiteral("http://") << deletion;
    // Without a scheme libcurl assumes http, so the row ends in the same refusal as an explicit
    // http address.
    QTest::newRow("no scheme") << LoginWording::CartUpload << QString() << upload;
  }

  void onlyAnHttpsAddressGetsThePassword() {
    QFETCH(LoginWording, wording);
    QFETCH(QString, scheme);
    QFETCH(QString, line);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"t"})"});
    ShopWindow window(server);
    const QString httpsAddress = window.shopAddress->text();
    // Works on a copy, so httpsAddress stays intact for the second login. With an empty scheme
    // only the host and port remain.
    window.shopAddress->setText(QString(httpsAddress).replace(QStringLiteral("https://"), scheme));

    // The refused login comes first and a good one follows on the same window. The good one proves
    // that the server was reachable, so the missing first request is due to the address alone.
    const Run refused = Login(window, wording);
    window.shopAddress->setText(httpsAddress);
    const Run next = Login(window, wording);

    QVERIFY(!refused.context);
    QCOMPARE(refused.log, Lines({QStringLiteral("Step 1: Auth to webshop [failed - address not https]"),
                                 QStringLiteral("[url='%1/store-api/account/login']")
                                     .arg(QString(httpsAddress).replace(QStringLiteral("https://"), scheme)),
                                 line}));
    // Counts the boxes of both logins: the refused one shows its box and the successful one adds
    // none.
    QCOMPARE(prompts.Shown().size(), 1u);
    VerifyFailureNotice(prompts.Shown().front(), wording,
                        QStringLiteral("Die Adresse des Webshops muss mit https:// beginnen. Es wurde nichts "
                                       "gesendet."));
    // The server saw no connection before the one of the next login.
    QVERIFY(next.context.has_value());
    const std::vector<RecordedRequest> requests = server.Requests();
    QCOMPARE(requests.size(), 1u);
    QCOMPARE(requests[0].connection, 1);
  }

  // For each fault the rows give three wordings of one cause: the short one in the first log line,
  // the library's at the end of the log and the full sentence in the box.
  void aFailureBeforeAnyAnswerNamesItsCause_data() {
    QTest::addColumn<ShopFault>("fault");
    // In the transfer library's words at the end of the log.
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("sentence");  // {shop}: the shop address field's text
    QTest::addColumn<QString>("cause");
    // No bundle is set here, so the sentence tells the user about the setting that could supply a
    // root certificate.
    QTest::newRow("untrusted certificate")
        << ShopFault::UntrustedCertificate << QStringLiteral("certificate")
        << QStringLiteral(
               "Dem Zertifikat des Webshops {shop} wird nicht vertraut; Ihr Händler oder Administrator kann "
               "mit "
               "der Einstellung CA_BUNDLE ein vertrauenswürdiges Stammzertifikat angeben.")
        << QStringLiteral("certificate not trusted");
    // A bundle is set but does not vouch for the shop. The sentence then names the file instead of
    // recommending a setting that is already in use.
    QTest::newRow("untrusted by the system's roots and the bundle")
        << ShopFault::UntrustedByTheBundle << QStringLiteral("certificate")
        << QStringLiteral(
               "Dem Zertifikat des Webshops {shop} wird nicht vertraut: weder die Stammzertifikate "
               "des Systems noch die der Datei {bundle} (Einstellung CA_BUNDLE) bestätigen es.")
        << QStringLiteral("certificate not trusted");
    // The top-level domain invalid is reserved and never resolves, so the row does not depend on
    // the network. The box names the host alone, without the scheme.
    QTest::newRow("name that does not resolve")
        << ShopFault::UnknownHost << QStringLiteral("shop.kvr-companion.invalid")
        << QStringLiteral(
               "Der Name shop.kvr-companion.invalid aus der Webshop-URL lässt sich nicht auflösen; bitte "
               "prüfen Sie die Webshop-URL und die Internetverbindung.")
        << QStringLiteral("unknown host");
    QTest::newRow("refused connection")
        << ShopFault::RefusedConnection << QStringLiteral("127.0.0.1")
        << QStringLiteral(
               "Der Webshop {shop} hat die Verbindung abgelehnt; bitte prüfen Sie die Webshop-URL oder "
               "versuchen Sie es später noch einmal.")
        << QStringLiteral("connection refused");
  }

  void aFailureBeforeAnyAnswerNamesItsCause() {
    QFETCH(ShopFault, fault);
    QFETCH(QString, words);
    QFETCH(QString, sentence);
    QFETCH(QString, cause);
    // This server would accept the login. If a fault did not take effect, the login would succeed
    // and the checks below would notice.
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"abc"})"});
    ShopWindow window(server);
    // A second server whose CA file is readable but belongs to another authority. It has to
    // outlive the login and the check of the box, as both use that file's path.
    const TestHttpsServer otherShop;
    // Each case changes a single setting of a window that would otherwise log in, so the cause
    // reported can be traced to that change.
    switch (fault) {
      case ShopFault::UntrustedCertificate:
        // The platform's roots know nothing of the test server's authority.
        window.form.caBundle.clear();
        break;
      case ShopFault::UntrustedByTheBundle:
        window.form.caBundle = otherShop.CaFile();
        break;
      case ShopFault::UnknownHost:
        window.shopAddress->setText(QStringLiteral("https://shop.kvr-companion.invalid"));
        break;
      case ShopFault::RefusedConnection:
        window.shopAddress->setText(QStringLiteral("https://127.0.0.1:%1").arg(ClosedLoopbackPort()));
        break;
    }

    const Run run = Login(window, LoginWording::CartUpload);

    QVERIFY(!run.context);
    QVERIFY(server.Requests().empty());
    QVERIFY(run.log.startsWith(QStringLiteral("Step 1: Auth to webshop [failed - %1]\r\n").arg(cause)));
    // Section -1 is the last line, which holds the library's words in brackets.
    const QString lastLine = run.log.section(QStringLiteral("\r\n"), -1);
    // Only the frame and one telling word are checked, since the exact message belongs to the
    // transfer library and the platform.
    QVERIFY2(lastLine.startsWith(QStringLiteral("Step 2: checking response [error] (")) &&
                 lastLine.contains(words) && lastLine.endsWith(QLatin1Char(')')),
             qPrintable(lastLine));
    QCOMPARE(prompts.Shown().size(), 1u);
    // The placeholders are filled after the switch, so {shop} is the address the login really
    // used, for the refused connection the one with the closed port.
    VerifyFailureNotice(prompts.Shown().front(), LoginWording::CartUpload,
                        sentence.replace(QStringLiteral("{shop}"), window.shopAddress->text())
                            .replace(QStringLiteral("{bundle}"), QString::fromStdString(otherShop.CaFile())));
  }

  // A CA_BUNDLE that cannot be read is no shop out of reach: nothing is sent,
  // and the box names the file.
  void anUnreadableBundleSendsNothingAndSaysSo_data() {
    // Both wordings have to report the same cause, each with its own step 2 line and box caption.
    QTest::addColumn<LoginWording>("wording");
    QTest::addColumn<QString>("line");
    QTest::newRow("cart upload") << LoginWording::CartUpload
                                 << QStringLiteral("Step 2: checking response [error]");
    QTest::newRow("cart deletion") << LoginWording::CartDeletion
                                   << QStringLiteral("Step 2: checking auth response [error]");
  }

  void anUnreadableBundleSendsNothingAndSaysSo() {
    QFETCH(LoginWording, wording);
    QFETCH(QString, line);
    TestHttpsServer server;
    server.Answer("POST", kLoginTarget, {200, R"({"contextToken":"t"})"});
    ShopWindow window(server);
    const QTemporaryDir folder;
    // The subfolder is never created, so the file cannot be opened. The blank and the umlaut in
    // its name check that the path reaches the log and the box undamaged.
    const QString bundle = folder.filePath(QStringLiteral("Zertifikate für Jürgen/ca.pem"));
    window.form.caBundle = bundle.toStdString();

    const Run run = Login(window, wording);

    QVERIFY(!run.context);
    QVERIFY(server.Requests().empty());
    // The text in brackets names the setting and the file, so the user learns which path was
    // tried.
    QCOMPARE(run.log.section(QStringLiteral("\r\n"), -1),
             line + QStringLiteral(" (CA_BUNDLE file cannot be read: %1)").arg(bundle));
    QCOMPARE(prompts.Shown().size(), 1u);
    VerifyFailureNotice(
        prompts.Shown().front(), wording,
        QStringLiteral("Die Zertifikatsdatei %1 aus der Einstellung CA_BUNDLE kann nicht gelesen "
                       "werden. Es wurde nichts an den Webshop gesendet.")
            .arg(bundle));
  }

  // The path is added to the field text without any tidying up. The rows record the result for a
  // slash, a path and a blank at the end of the field.
  void theAddressIsTheFieldTextAndThePath_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("urlLine");
    QTest::addColumn<QString>("target");
    QTest::newRow("no slash at the end") << QString() << QStringLiteral("%1/store-api/account/login")
                                         << QStringLiteral("/store-api/account/login");
    // The doubled slash is part of the request target as well as of the log, so the server must be
    // scripted for exactly that path.
    QTest::newRow("slash at the end doubles")
        << QStringLiteral("/") << QStringLiteral("%1//store-api/account/login")
        << QStringLiteral("//store-api/account/login");
    // An address with a blank in it is checked only in the log. The empty target tells the test to
    // skip the checks of the result and the request.
    QTest::newRow("path kept, blank not trimmed")
        << QStringLiteral("/shop ") << QStringLiteral("%1/shop /store-api/account/login") << QString();
  }

  void theAddressIsTheFieldTextAndThePath() {
    QFETCH(QString, suffix);
    QFETCH(QString, urlLine);
    QFETCH(QString, target);
    TestHttpsServer server;
    server.Answer("POST", target.toStdString(), {200, R"({"contextToken":"t"})"});
    ShopWindow window(server);
    window.shopAddress->setText(window.shopAddress->text() + suffix);

    const Run run = Login(window, LoginWording::CartUpload);

    QCOMPARE(run.log.split(QStringLiteral("\r\n")).at(1),
             QStringLiteral("[url='%1']").arg(urlLine.arg(QString::fromStdString(server.BaseAddress()))));
    if (!target.isEmpty()) {
      QVERIFY(run.context.has_value());
      QCOMPARE(server.Requests().at(0).target, target.toStdString());
    }
  }

  // The address quoted in the box and the address of the request are separate matters: the first
  // prefers the installation's address, the second is the field's. A row therefore states both.
  void theNoticeNamesTheInstallationsShopAddressElseTheField_data() {
    QTest::addColumn<QString>("installationAddress");
    QTest::addColumn<QString>("fieldSuffix");
    QTest::addColumn<QString>("quoted");  // {server}: the test server's address
    QTest::addColumn<QString>("target");
    const QString login = QString::fromLatin1(kLoginTarget);
    QTest::newRow("installation's address with a slash")
        << QStringLiteral("https://shop.dental-depot.de/") << QString()
        << QStringLiteral("https://shop.dental-depot.de/store-api/") << login;
    // The two addresses differ in their slashes on purpose. The box gets the one it lacks before
    // store-api, while the request keeps the doubled one from the field.
    QTest::newRow("installation's address without a slash")
        << QStringLiteral("https://shop.dental-depot.de") << QStringLiteral("/")
        << QStringLiteral("https://shop.dental-depot.de/store-api/") << QLatin1Char('/') + login;
    QTest::newRow("installation's address with a path")
        << QStringLiteral("https://dental-depot.de/shop/") << QString()
        << QStringLiteral("https://dental-depot.de/shop/store-api/") << login;
    QTest::newRow("no installation address: the field")
        << QString() << QString() << QStringLiteral("{server}/store-api/") << login;
    // For the box the slash at the end of the field is not repeated, although the request target
    // of the same row has two.
    QTest::newRow("no installation address: the field's slash not doubled")
        << QString() << QStringLiteral("/") << QStringLiteral("{server}/store-api/")
        << QLatin1Char('/') + login;
  }

  void theNoticeNamesTheInstallationsShopAddressElseTheField() {
    QFETCH(QString, installationAddress);
    QFETCH(QString, fieldSuffix);
    QFETCH(QString, quoted);
    QFETCH(QString, target);
    TestHttpsServer server;
    // An error status is needed because the box with the link appears for those alone; a 200 would
    // show no such line.
    server.Answer("POST", target.toStdString(), {401, R"({"errors":[]})"});
    ShopWindow window(server);
    window.shopAddress->setText(window.shopAddress->text() + fieldSuffix);
    window.form.installationShopAddress = installationAddress;

    const Run run = Login(window, LoginWording::CartUpload);

    QVERIFY(!run.context);
    // The login itself always goes to the field's address.
    QCOMPARE(server.Requests().size(), 1u);
    QCOMPARE(server.Requests().at(0).target, target.toStdString());
    QCOMPARE(prompts.Shown().size(), 1u);
    // Compares only the end of the box, the third point with the link. The words before it are
    // checked in everyOutcomeIsLogged.
    QVERIFY2(prompts.Shown().front().text.endsWith(
                 QStringLiteral("\r\n3. Link zum Webshop (%1)")
                     .arg(quoted.replace(QStringLiteral("{server}"),
                                         QString::fromStdString(server.BaseAddress())))),
             qPrintable(prompts.Shown().front().text));
  }

  // With no address the url is the bare path, which names no host to connect to. The cause is the
  // general one, and the step 2 line ends without words in brackets, unlike the other transport
  // failures.
  void anEmptyShopAddressIsATransportFailure() {
    TestHttpsServer server;
    ShopWindow window(server);
    window.shopAddress->clear();

    const Run run = Login(window, LoginWording::CartDeletion);

    QVERIFY(!run.context);
    QCOMPARE(run.log, Lines({QStringLiteral("Step 1: Auth to webshop [failed - shop not reachable]"),
                             QStringLiteral("[url='/store-api/account/login']"),
                             QStringLiteral("Step 2: checking auth response [error]")}));
    QVERIFY(server.Requests().empty());
    QCOMPARE(prompts.Shown().size(), 1u);
    VerifyFailureNotice(prompts.Shown().front(), LoginWording::CartDeletion,
                        QStringLiteral("Der Webshop war nicht erreichbar."));
  }
};

// Supplies main with the application object that the window's widgets need. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(StoreLoginTest)
#include "StoreLoginTest.moc"
