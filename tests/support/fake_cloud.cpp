/*
 * Serves an in-memory imitation of the document store's REST interface, file uploads and bearer
 * tokens, keeping documents as typed JSON values keyed by path. Every request enters handle(),
 * which applies scripted faults and the size limit, then prefix handlers, then turns the bearer
 * token into a uid and sends document paths to documentsRequest and uploads to storageRequest.
 * Reads, lists, queries, batch reads and commits share the documents map, the access rules in
 * canRead and canWrite, the open transactions with the update times they read, and the calls log
 * that tests inspect. Writes pass refusal() and storedFields(), and nextTime() gives each one a
 * distinct, increasing time.
 */
#include "fake_cloud.h"

#include "core/utils/deployment.h"
#include "services/document_value_codec.h"
#include "services/field_path.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace norvel::test {

namespace {

// ---- values: the service's type order and comparisons ----

int typeOrder(const QJsonObject &v)
{
    // The position in this list ranks value types against each other before any values are
    // compared.
    static const QStringList order{"nullValue",      "booleanValue", "integerValue", "doubleValue",
                                   "timestampValue", "stringValue",  "bytesValue",   "referenceValue",
                                   "geoPointValue",  "arrayValue",   "mapValue"};
    // A typed value holds exactly one key, which names its type; an unknown or missing key ranks
    // -1.
    const QString key = v.keys().value(0);
    const int i = order.indexOf(key);
    if (i < 0)
        return -1;
    // Folding doubles into the integer class shifts every later type down by one: doubleValue at
    // index 3 gets 2, timestampValue 3, stringValue 4, and so on up to mapValue at 9.
    if (i >= 3) // integers and doubles are one class
        return i - 1;
    return i;
}

double number(const QJsonObject &v)
{
    return DocumentValueCodec::decode(v).toDouble();
}

int compareValues(const QJsonObject &a, const QJsonObject &b);

// Keys are compared in sorted order, each key before its value, and a map whose keys run out first
// sorts first: {a:1} comes before {a:1, b:0}.
int compareMaps(const QJsonObject &a, const QJsonObject &b)
{
    QStringList ka = a.keys(), kb = b.keys();
    std::sort(ka.begin(), ka.end());
    std::sort(kb.begin(), kb.end());
    for (qsizetype i = 0; i < std::min(ka.size(), kb.size()); ++i) {
        if (ka[i] != kb[i])
            return ka[i] < kb[i] ? -1 : 1;
        if (const int c = compareValues(a.value(ka[i]).toObject(), b.value(kb[i]).toObject()))
            return c;
    }
    return ka.size() == kb.size() ? 0 : (ka.size() < kb.size() ? -1 : 1);
}

// Returns -1, 0 or 1; values of different type classes order by class alone, so any number comes
// before any string.
int compareValues(const QJsonObject &a, const QJsonObject &b)
{
    const int ta = typeOrder(a), tb = typeOrder(b);
    if (ta != tb)
        return ta < tb ? -1 : 1;
    const QString key = a.keys().value(0);
    const QJsonValue va = a.value(key), vb = b.value(b.keys().value(0));
    switch (ta) {
    case 0:
        return 0;
    case 1:
        return va.toBool() == vb.toBool() ? 0 : (va.toBool() ? 1 : -1);
    case 2: {
        // Two integers are compared exactly as 64-bit numbers; converting both to double could
        // make large neighbouring values look equal.
        if (a.contains(QLatin1String("integerValue")) && b.contains(QLatin1String("integerValue"))) {
            const qint64 x = va.toString().toLongLong(), y = vb.toString().toLongLong();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        // A mix of integer and double is compared as doubles, so integer 2 equals double 2.0.
        const double x = number(a), y = number(b);
        if (std::isnan(x) || std::isnan(y)) // NaN orders before every other number
            return std::isnan(x) == std::isnan(y) ? 0 : (std::isnan(x) ? -1 : 1);
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 3: {
        const auto x = DocTimestamp::parse(va.toString()), y = DocTimestamp::parse(vb.toString());
        return *x == *y ? 0 : (*x < *y ? -1 : 1);
    }
    case 4: { // strings order by their UTF-8 bytes
        // Comparing UTF-8 bytes ranks characters above U+FFFF by code point, which can differ from
        // QString's UTF-16 order.
        const QByteArray x = va.toString().toUtf8(), y = vb.toString().toUtf8();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 5:
    case 6: {
        // Bytes (as base64 text) and references (as full names) are compared by their text.
        const QString x = va.toString(), y = vb.toString();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 7: {
        const QJsonObject x = va.toObject(), y = vb.toObject();
        // Geo points order by latitude, then by longitude.
        for (const char *k : {"latitude", "longitude"}) {
            const double p = x.value(QLatin1String(k)).toDouble(), q = y.value(QLatin1String(k)).toDouble();
            if (p != q)
                return p < q ? -1 : 1;
        }
        return 0;
    }
    case 8: {
        const QJsonArray x = va.toObject().value(QLatin1String("values")).toArray();
        const QJsonArray y = vb.toObject().value(QLatin1String("values")).toArray();
        // Arrays compare element by element, and the shorter one wins when one is a prefix of the
        // other.
        for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i)
            if (const int c = compareValues(x[i].toObject(), y[i].toObject()))
                return c;
        return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
    }
    case 9:
        return compareMaps(va.toObject().value(QLatin1String("fields")).toObject(),
                           vb.toObject().value(QLatin1String("fields")).toObject());
    }
    return 0;
}

bool equalValues(const QJsonObject &a, const QJsonObject &b)
{
    // NaN never equals anything, itself included, although compareValues ranks two NaNs as equal.
    if (typeOrder(a) == 2 && std::isnan(number(a)))
        return false;
    return compareValues(a, b) == 0;
}

// ---- field paths inside typed fields ----

std::optional<QJsonObject> lookup(const QJsonObject &fields, const QStringList &path)
{
    // Walks one map level per segment; for "a.b" on {a: {mapValue {fields {b: 1}}}} it returns the
    // value of b.
    QJsonObject level = fields;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!level.contains(path[i]))
            return std::nullopt;
        const QJsonObject v = level.value(path[i]).toObject();
        if (i + 1 == path.size())
            return v;
        // A path running through a value that is not a map finds nothing; so does an empty path.
        if (!v.contains(QLatin1String("mapValue")))
            return std::nullopt;
        level = v.value(QLatin1String("mapValue")).toObject().value(QLatin1String("fields")).toObject();
    }
    return std::nullopt;
}

// Sets the value at a path, or removes it when value is nullopt, rebuilding each enclosing map on
// the way back up.
void assign(QJsonObject &fields, const QStringList &path, const std::optional<QJsonObject> &value)
{
    if (path.isEmpty())
        return;
    if (path.size() == 1) {
        if (value)
            fields.insert(path[0], *value);
        else
            fields.remove(path[0]);
        return;
    }
    QJsonObject child = fields.value(path[0]).toObject();
    QJsonObject inner = child.value(QLatin1String("mapValue")).toObject().value(QLatin1String("fields")).toObject();
    // Setting through a missing or non-map field starts a fresh map there, replacing whatever was
    // there; removing through one changes nothing.
    if (!child.contains(QLatin1String("mapValue"))) {
        if (!value)
            return;
        inner = QJsonObject{};
    }
    assign(inner, path.mid(1), value);
    fields.insert(path[0], QJsonObject{{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), inner}}}});
}

// Leaf paths of typed fields; an empty map is a leaf.
void leaves(const QJsonObject &fields, const QStringList &prefix, QList<QStringList> &out)
{
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const QStringList path = prefix + QStringList{it.key()};
        const QJsonObject v = it.value().toObject();
        const QJsonObject inner
            = v.value(QLatin1String("mapValue")).toObject().value(QLatin1String("fields")).toObject();
        // Only a map with fields is walked into; {a: {}} yields the leaf ["a"], so an empty map
        // counts as a written value.
        if (v.contains(QLatin1String("mapValue")) && !inner.isEmpty())
            leaves(inner, path, out);
        else
            out.append(path);
    }
}

// Evaluates a structured query filter against one document's typed fields.
bool matchesFilter(const QJsonObject &fields, const QJsonObject &filter)
{
    if (filter.contains(QLatin1String("compositeFilter"))) {
        const QJsonObject c = filter.value(QLatin1String("compositeFilter")).toObject();
        // Any op other than OR acts as AND; an empty list of filters matches under AND and fails
        // under OR.
        const bool isOr = c.value(QLatin1String("op")).toString() == QLatin1String("OR");
        for (const QJsonValue &f : c.value(QLatin1String("filters")).toArray()) {
            const bool m = matchesFilter(fields, f.toObject());
            if (isOr && m)
                return true;
            if (!isOr && !m)
                return false;
        }
        return !isOr;
    }
    if (filter.contains(QLatin1String("unaryFilter"))) {
        const QJsonObject u = filter.value(QLatin1String("unaryFilter")).toObject();
        const auto v = lookup(
            fields,
            FieldPath::split(u.value(QLatin1String("field")).toObject().value(QLatin1String("fieldPath")).toString()));
        // A missing field fails every unary test, IS_NOT_NULL included.
        if (!v)
            return false;
        const QString op = u.value(QLatin1String("op")).toString();
        const bool isNull = v->contains(QLatin1String("nullValue"));
        const bool isNan = typeOrder(*v) == 2 && std::isnan(number(*v));
        if (op == QLatin1String("IS_NULL"))
            return isNull;
        if (op == QLatin1String("IS_NOT_NULL"))
            return !isNull;
        if (op == QLatin1String("IS_NAN"))
            return isNan;
        // A null is neither NaN nor a number that is not NaN, so it fails both NaN tests.
        if (op == QLatin1String("IS_NOT_NAN"))
            return !isNan && !isNull;
        return false;
    }
    const QJsonObject f = filter.value(QLatin1String("fieldFilter")).toObject();
    const auto v = lookup(
        fields,
        FieldPath::split(f.value(QLatin1String("field")).toObject().value(QLatin1String("fieldPath")).toString()));
    if (!v) // a missing field matches no filter, not even NOT_EQUAL
        return false;
    const QString op = f.value(QLatin1String("op")).toString();
    const QJsonObject want = f.value(QLatin1String("value")).toObject();
    const QJsonArray wantList
        = want.value(QLatin1String("arrayValue")).toObject().value(QLatin1String("values")).toArray();
    const QJsonArray haveList
        = v->value(QLatin1String("arrayValue")).toObject().value(QLatin1String("values")).toArray();
    // Range operators match only within one type class, so LESS_THAN 10 never matches a string
    // field.
    const bool sameType = typeOrder(*v) == typeOrder(want);
    const int c = compareValues(*v, want);
    if (op == QLatin1String("EQUAL"))
        return equalValues(*v, want);
    // NOT_EQUAL and NOT_IN never match a null field.
    if (op == QLatin1String("NOT_EQUAL"))
        return !v->contains(QLatin1String("nullValue")) && !equalValues(*v, want);
    if (op == QLatin1String("LESS_THAN"))
        return sameType && c < 0;
    if (op == QLatin1String("LESS_THAN_OR_EQUAL"))
        return sameType && c <= 0;
    if (op == QLatin1String("GREATER_THAN"))
        return sameType && c > 0;
    if (op == QLatin1String("GREATER_THAN_OR_EQUAL"))
        return sameType && c >= 0;
    auto contains = [](const QJsonArray &list, const QJsonObject &x) {
        return std::any_of(list.begin(), list.end(), [&](const QJsonValue &e) { return equalValues(e.toObject(), x); });
    };
    if (op == QLatin1String("ARRAY_CONTAINS"))
        return contains(haveList, want);
    // IN looks the field's value up in the given list, while ARRAY_CONTAINS looks the given value
    // up in the field's array.
    if (op == QLatin1String("IN"))
        return contains(wantList, *v);
    if (op == QLatin1String("NOT_IN"))
        return !v->contains(QLatin1String("nullValue")) && !contains(wantList, *v);
    // Matches when the field's array holds at least one of the listed values.
    if (op == QLatin1String("ARRAY_CONTAINS_ANY"))
        return std::any_of(wantList.begin(), wantList.end(),
                           [&](const QJsonValue &w) { return contains(haveList, w.toObject()); });
    return false;
}

QStringList segmentsOf(const QString &path)
{
    // Empty segments are dropped, so "users//u1/" yields users and u1.
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// ---- what the store refuses to keep ----

constexpr qint64 kMaxDocumentBytes = 1048576;
// Longest string or bytes value the store takes in one field.
constexpr qint64 kMaxFieldBytes = 1048487;
// Deepest nesting of maps and arrays within one field before the store refuses it.
constexpr int kMaxDepth = 20;

bool reservedName(const QString &name)
{
    // Needs at least four characters, so "____" is reserved but "__" is not.
    return name.size() >= 4 && name.startsWith(QLatin1String("__")) && name.endsWith(QLatin1String("__"));
}

// The stored size of a document name: each segment and one byte, and 16.
qint64 nameBytes(const QString &path)
{
    // For "users/u1/notes/n1": 16 + (5+1) + (2+1) + (5+1) + (2+1) = 34.
    qint64 n = 16;
    for (const QString &segment : segmentsOf(path))
        n += segment.toUtf8().size() + 1;
    return n;
}

// The size the store counts for one typed value, summed over nested members.
qint64 valueBytes(const QJsonObject &v)
{
    const QString type = v.keys().value(0);
    const QJsonValue inner = v.value(type);
    // Strings count their UTF-8 bytes plus one, so "héllo" counts 6 + 1 = 7.
    if (type == QLatin1String("stringValue"))
        return inner.toString().toUtf8().size() + 1;
    // Bytes count the decoded length, not the base64 text.
    if (type == QLatin1String("bytesValue"))
        return QByteArray::fromBase64(inner.toString().toLatin1()).size();
    if (type == QLatin1String("integerValue") || type == QLatin1String("doubleValue")
        || type == QLatin1String("timestampValue"))
        return 8;
    if (type == QLatin1String("geoPointValue"))
        return 16;
    // A reference counts as the name of the document it points to, the part after "/documents/".
    if (type == QLatin1String("referenceValue"))
        return nameBytes(inner.toString().section(QLatin1String("/documents/"), 1));
    if (type == QLatin1String("arrayValue")) {
        qint64 n = 0;
        for (const QJsonValue &item : inner.toObject().value(QLatin1String("values")).toArray())
            n += valueBytes(item.toObject());
        return n;
    }
    // Each map member counts its key's UTF-8 bytes plus one, and its value.
    if (type == QLatin1String("mapValue")) {
        const QJsonObject fields = inner.toObject().value(QLatin1String("fields")).toObject();
        qint64 n = 0;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            n += it.key().toUtf8().size() + 1 + valueBytes(it.value().toObject());
        return n;
    }
    return 1; // null, boolean
}

// Why the store refuses one field's value (empty when it takes it), with the store's own words.
QString fieldFault(const QString &property, const QJsonObject &v, int depth, bool inArray, bool nested)
{
    // Checks are made from the outside in, and the first fault found is the one returned.
    const QString type = v.keys().value(0);
    const QJsonValue inner = v.value(type);
    const QString tooDeep = QStringLiteral("Property %1 contains an invalid nested entity.").arg(property);
    if (type == QLatin1String("stringValue") || type == QLatin1String("bytesValue")) {
        // The one byte valueBytes adds to strings is taken off first, so a string exactly at
        // kMaxFieldBytes passes.
        if (valueBytes(v) - (type == QLatin1String("stringValue") ? 1 : 0) > kMaxFieldBytes)
            return nested ? tooDeep
                          : QStringLiteral("The value of property \"%1\" is longer than %2 bytes.")
                                .arg(property)
                                .arg(kMaxFieldBytes);
        return {};
    }
    if (type == QLatin1String("arrayValue")) {
        // An array held directly in an array is refused, at any depth.
        if (inArray)
            return QStringLiteral("Cannot convert an array value in an array value.");
        // Each array or map level adds one to depth, so a field nested deeper than kMaxDepth
        // levels is refused.
        if (depth >= kMaxDepth)
            return tooDeep;
        for (const QJsonValue &item : inner.toObject().value(QLatin1String("values")).toArray())
            if (QString fault = fieldFault(property, item.toObject(), depth + 1, true, nested); !fault.isEmpty())
                return fault;
        return {};
    }
    if (type == QLatin1String("mapValue")) {
        if (depth >= kMaxDepth)
            return tooDeep;
        const QJsonObject fields = inner.toObject().value(QLatin1String("fields")).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // Keys inside maps are held to the same naming rules as top-level field names.
            if (it.key().isEmpty())
                return QStringLiteral("The property.name is the empty string.");
            if (reservedName(it.key()))
                return QStringLiteral("field name '%1' is reserved.").arg(it.key());
            if (QString fault = fieldFault(property, it.value().toObject(), depth + 1, false, true); !fault.isEmpty())
                return fault;
        }
    }
    return {};
}

// Lone UTF-16 surrogates become '?', timestamps keep microseconds and empty arrays and maps lose their
// member, as the store keeps them.
QJsonObject asStored(const QJsonObject &v)
{
    // Returns the value as the store would keep and hand it back.
    const QString type = v.keys().value(0);
    const QJsonValue inner = v.value(type);
    if (type == QLatin1String("stringValue")) {
        QString text = inner.toString();
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A well-formed surrogate pair is stepped over whole; only a lone half is replaced.
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (text[i].isSurrogate())
                text[i] = QLatin1Char('?');
        }
        return {{type, text}};
    }
    if (type == QLatin1String("timestampValue")) {
        std::optional<DocTimestamp> t = DocTimestamp::parse(inner.toString());
        if (!t)
            return v;
        // Nanoseconds are cut to whole microseconds: 123456789 becomes 123456000.
        t->nanos -= t->nanos % 1000;
        return {{type, t->toString()}};
    }
    if (type == QLatin1String("arrayValue")) {
        QJsonArray values;
        for (const QJsonValue &item : inner.toObject().value(QLatin1String("values")).toArray())
            values.append(asStored(item.toObject()));
        // An empty array is kept as {"arrayValue": {}}, with no "values" member.
        return {{type, values.isEmpty() ? QJsonObject{} : QJsonObject{{"values", values}}}};
    }
    if (type == QLatin1String("mapValue")) {
        QJsonObject fields = inner.toObject().value(QLatin1String("fields")).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            it.value() = asStored(it.value().toObject());
        return {{type, fields.isEmpty() ? QJsonObject{} : QJsonObject{{"fields", fields}}}};
    }
    return v;
}

} // namespace

// Returns the store's message for the first rule the write breaks, or nullopt when the document
// may be stored as it is.
std::optional<QString> FakeCloud::refusal(const QString &path, const QJsonObject &fields)
{
    // Any reserved segment in the path, collection or document id, refuses the whole write.
    for (const QString &segment : segmentsOf(path))
        if (reservedName(segment))
            return QStringLiteral("Resource id \"%1\" is invalid because it is reserved.").arg(segment);
    // Starts from the name's size plus 32 for the document itself; for "users/u1/notes/n1" that is
    // 34 + 32 = 66 before any field.
    qint64 size = nameBytes(path) + 32;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key().isEmpty())
            return QStringLiteral("The property.name is the empty string.");
        if (reservedName(it.key()))
            return QStringLiteral("field name %1 is reserved").arg(it.key());
        if (const QString fault = fieldFault(it.key(), it.value().toObject(), 0, false, false); !fault.isEmpty())
            return fault;
        // Each top-level field adds its key's UTF-8 bytes plus one, and its value.
        size += it.key().toUtf8().size() + 1 + valueBytes(it.value().toObject());
    }
    if (size > kMaxDocumentBytes)
        return QStringLiteral("maximum entity size is %1 bytes").arg(kMaxDocumentBytes);
    return std::nullopt;
}

// Applied after refusal(), so the checks see the values as sent and the map then keeps them as the
// store would.
QJsonObject FakeCloud::storedFields(const QJsonObject &fields)
{
    QJsonObject out;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        out.insert(it.key(), asStored(it.value().toObject()));
    return out;
}

// m_root is the path prefix of every document request, e.g.
// "/projects/p1/databases/(default)/documents" for project p1.
FakeCloud::FakeCloud(QString projectId, QString bucket)
    : m_project(std::move(projectId)),
      m_bucket(std::move(bucket)),
      m_root(QStringLiteral("/projects/") + m_project + QStringLiteral("/databases/(default)/documents"))
{
    // The server's fallback is handle, so every request it does not route itself comes here.
    m_server.setFallback([this](const HttpRequest &req) { return handle(req); });
}

// Points the application's addresses at this server: the document store at the base URL, and
// storage, identity and token refresh under it, then reloads Deployment so the new values take
// effect.
void FakeCloud::pointDeploymentHere() const
{
    qputenv("NORVEL_FIREBASE_PROJECT_ID", m_project.toUtf8());
    qputenv("NORVEL_FIREBASE_STORAGE_BUCKET", m_bucket.toUtf8());
    qputenv("NORVEL_FIRESTORE_BASE_URL", baseUrl().toUtf8());
    qputenv("NORVEL_STORAGE_BASE_URL", (baseUrl() + QStringLiteral("/storage")).toUtf8());
    qputenv("NORVEL_AUTH_BASE_URL", (baseUrl() + QStringLiteral("/identity")).toUtf8());
    qputenv("NORVEL_SECURE_TOKEN_BASE_URL", (baseUrl() + QStringLiteral("/securetoken")).toUtf8());
    Deployment::reload();
}

// Registers the token as well, although uidOf already reads the uid from any token with this
// prefix.
QString FakeCloud::idTokenFor(const QString &uid)
{
    const QString token = QStringLiteral("test-id-token.") + uid;
    m_tokens.insert(token, uid);
    return token;
}

// nullopt means the request is refused as unauthenticated; an empty string means a signed-out
// caller, still subject to the rules.
std::optional<QString> FakeCloud::uidOf(const HttpRequest &req) const
{
    const QByteArray auth = req.header("authorization");
    if (auth.isEmpty())
        return QString();
    // A header that is not a bearer token is refused outright.
    if (!auth.startsWith("Bearer "))
        return std::nullopt;
    const QString token = QString::fromUtf8(auth.mid(7));
    const QString implicit = QStringLiteral("test-id-token.");
    // "test-id-token.A" stands for uid A even when it was never registered; the bare prefix with
    // no uid falls through to the registered tokens.
    if (token.startsWith(implicit) && token.size() > implicit.size())
        return token.mid(implicit.size());
    if (!m_tokens.contains(token))
        return std::nullopt;
    return m_tokens.value(token);
}

// Writes past the rules, the size checks and storedFields, and takes no part in transaction locks.
void FakeCloud::putPlain(const QString &path, const QVariantMap &fields)
{
    const DocTimestamp now = nextTime();
    StoredDocument doc{DocumentValueCodec::encodeFields(fields), now, now};
    // A rewrite keeps the first createTime and moves only updateTime.
    if (documents.contains(path))
        doc.createTime = documents.value(path).createTime;
    documents.insert(path, doc);
}

QVariantMap FakeCloud::plain(const QString &path) const
{
    return DocumentValueCodec::decodeFields(documents.value(path).fields);
}

// Direct children only, in ascending path order since documents is a sorted map.
QStringList FakeCloud::idsIn(const QString &collectionPath) const
{
    QStringList out;
    const QString prefix = collectionPath + QLatin1Char('/');
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        // For collection "users", "users/u1/notes/n1" leaves "u1/notes/n1", which holds a '/', so
        // only ids like "u1" from "users/u1" are listed.
        const QString rest = it.key().mid(prefix.size());
        if (it.key().startsWith(prefix) && !rest.contains(QLatin1Char('/')))
            out.append(rest);
    }
    return out;
}

// The kinds of all logged calls in the order they came in, for tests that check a request
// sequence.
QStringList FakeCloud::kinds() const
{
    QStringList out;
    for (const Call &c : calls)
        out.append(c.kind);
    return out;
}

// The error body has the shape {"error": {"code", "message", "status"}} and is sent with the same
// HTTP status.
HttpResponse FakeCloud::error(int status, const QString &name, const QString &message)
{
    return HttpResponse::json(
        QJsonObject{{"error", QJsonObject{{"code", status}, {"message", message}, {"status", name}}}}, status);
}

DocTimestamp FakeCloud::nextTime()
{
    // Strictly increasing, so an update time always tells two versions apart.
    DocTimestamp t = DocTimestamp::fromEpochUs(QDateTime::currentMSecsSinceEpoch() * 1000);
    // Two writes within one millisecond would otherwise get the same time; the later one is pushed
    // one microsecond past the last time handed out.
    if (t <= m_lastTime) {
        t = m_lastTime;
        t.nanos += 1000;
        // For example, a last time of 5 s and 999999000 ns gives 6 s and 0 ns.
        if (t.nanos >= 1000000000) {
            t.nanos -= 1000000000;
            ++t.seconds;
        }
    }
    m_lastTime = t;
    return t;
}

void FakeCloud::log(const HttpRequest &req, const QString &kind, const QString &path, const QString &uid, int status)
{
    calls.append(Call{req.method, kind, path, uid, status});
}

// Read access depends only on the path's first segment, and a signed-out caller has an empty uid.
bool FakeCloud::canRead(const QString &uid, const QString &path) const
{
    const QStringList s = segmentsOf(path);
    // A users subtree is readable only by the uid in its second segment, so users/A/notes/n1 is
    // readable by A alone.
    if (s.value(0) == QLatin1String("users"))
        return !uid.isEmpty() && s.value(1) == uid;
    // Any other top-level collection is readable by everyone, signed in or not, when it is listed
    // in publicReadCollections.
    return publicReadCollections.contains(s.value(0));
}

bool FakeCloud::canWrite(const QString &uid, const QString &path, const QJsonObject &fields) const
{
    const QStringList s = segmentsOf(path);
    if (uid.isEmpty()) {
        // Signed out, only feedback without an author: user_id null, or userId "anonymous".
        if (!userWritableCollections.contains(s.value(0)))
            return false;
        const QJsonObject userId = fields.value(QLatin1String("user_id")).toObject();
        const QJsonObject author = fields.value(QLatin1String("userId")).toObject();
        // When user_id is present at all, only a null value there passes; otherwise userId must be
        // the string "anonymous".
        if (!userId.isEmpty())
            return userId.contains(QLatin1String("nullValue"));
        return author.value(QLatin1String("stringValue")).toString() == QLatin1String("anonymous");
    }
    // A signed-in caller may write under their own users document or in any collection listed in
    // userWritableCollections.
    const bool own = s.value(0) == QLatin1String("users") && s.value(1) == uid;
    if (!own && !userWritableCollections.contains(s.value(0)))
        return false;
    // A signed-in write carrying user_id or userId must hold this uid as a string; a null or a
    // number reads as an empty string and fails.
    for (const char *key : {"user_id", "userId"}) {
        if (fields.contains(QLatin1String(key))
            && fields.value(QLatin1String(key)).toObject().value(QLatin1String("stringValue")).toString() != uid)
            return false;
    }
    return true;
}

QJsonObject FakeCloud::documentJson(const QString &path, const StoredDocument &doc) const
{
    // The name drops the leading slash of m_root, giving
    // "projects/{project}/databases/(default)/documents/{path}".
    return QJsonObject{{"name", m_root.mid(1) + QLatin1Char('/') + path},
                       {"fields", doc.fields},
                       {"createTime", doc.createTime.toString()},
                       {"updateTime", doc.updateTime.toString()}};
}

// The limit fields are the body size in bytes, the HTTP status, the status name and the message.
FakeCloud::RequestLimit FakeCloud::serviceRequestLimit()
{
    return {10485760, 400, QStringLiteral("INVALID_ARGUMENT"),
            QStringLiteral("Request payload size exceeds the limit: 10485760 bytes.")};
}

// The emulator's message has a %1, which handle fills with the actual body size.
FakeCloud::RequestLimit FakeCloud::emulatorRequestLimit()
{
    return {4194304, 429, QStringLiteral("RESOURCE_EXHAUSTED"),
            QStringLiteral("gRPC message exceeds maximum size 4194304: %1")};
}

HttpResponse FakeCloud::handle(const HttpRequest &req)
{
    // Faults first: they stand for the network and the service's front door.
    const QString line = QString::fromLatin1(req.method) + QLatin1Char(' ') + req.target;
    // A fault applies when its match text occurs anywhere in "METHOD target"; faults are tried in
    // order.
    for (Fault &f : m_faults) {
        // times 0 means the fault is spent; a negative count is never decremented, so such a fault
        // never runs out.
        if (!line.contains(f.match) || f.times == 0)
            continue;
        // Skipped requests go on to the next fault and to normal handling without using up a time.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        if (f.times > 0)
            --f.times;
        HttpResponse r;
        // A hanging response returns before any logging, so it leaves no trace in calls.
        if (f.hang) {
            r.hang = true;
            return r;
        }
        // 5xx statuses are named UNAVAILABLE and others FAILED_PRECONDITION; these return before
        // the global delayMs is applied, so only the fault's own delay counts.
        if (f.status) {
            r = error(f.status, f.status >= 500 ? QStringLiteral("UNAVAILABLE") : QStringLiteral("FAILED_PRECONDITION"),
                      QStringLiteral("failed on purpose"));
            r.delayMs = f.delayMs;
            calls.append(Call{req.method, QStringLiteral("fault"), req.path, {}, f.status});
            return r;
        }
        if (f.delayMs) {
            // Answered normally, but late.
            const int delay = f.delayMs;
            // Handles the request again from the top, so other faults, the global delay and the
            // normal handler all take part, and the larger delay is kept.
            r = handle(req);
            r.delayMs = std::max(r.delayMs, delay);
            return r;
        }
    }
    // The front door turns a request over the limit away before anything reads it.
    if (req.path.startsWith(m_root) && req.body.size() > requestLimit.bytes) {
        // Only document-store paths are measured, and before the token is read, so an
        // unauthenticated request over the limit is still answered as too large.
        QString message = requestLimit.message;
        message.replace(QStringLiteral("%1"), QString::number(req.body.size()));
        calls.append(Call{req.method, QStringLiteral("tooLarge"), req.path, {}, requestLimit.status});
        HttpResponse r = error(requestLimit.status, requestLimit.name, message);
        r.delayMs = delayMs;
        return r;
    }
    HttpResponse r;
    bool handled = false;
    // The first handler whose prefix starts the path takes the request, bypassing authentication,
    // the rules, failStatus and logging.
    for (const auto &[prefix, handler] : m_handlers) {
        if (req.path.startsWith(prefix)) {
            r = handler(req);
            handled = true;
            break;
        }
    }
    if (!handled) {
        // An empty authorization header yields an empty uid, that is a signed-out caller rather
        // than a refusal.
        const std::optional<QString> uid = uidOf(req);
        // failStatus refuses every request not taken by a handler, even one without valid
        // credentials; 403 is named PERMISSION_DENIED, any other status INTERNAL.
        if (failStatus) {
            r = error(failStatus, failStatus == 403 ? QStringLiteral("PERMISSION_DENIED") : QStringLiteral("INTERNAL"),
                      QStringLiteral("failed on purpose"));
        } else if (!uid) {
            r = error(401, QStringLiteral("UNAUTHENTICATED"),
                      QStringLiteral("Request had invalid authentication credentials."));
        } else if (req.path.startsWith(m_root)) {
            r = documentsRequest(req, req.path.mid(m_root.size()), *uid);
        } else if (req.path.startsWith(QStringLiteral("/storage/b/"))) {
            r = storageRequest(req, *uid);
        } else {
            r = error(404, QStringLiteral("NOT_FOUND"), QStringLiteral("no such service"));
        }
        // Only requests turned away here are logged here; the document and storage paths log their
        // own calls.
        if (!uid || failStatus)
            log(req, QStringLiteral("refused"), req.path, QString(), r.status);
    }
    // The global delay is a floor: a longer delay chosen below, such as a lock timeout's, is kept.
    r.delayMs = std::max(r.delayMs, delayMs);
    return r;
}

HttpResponse FakeCloud::documentsRequest(const HttpRequest &req, const QString &rest, const QString &uid)
{
    const HttpResponse denied
        = error(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));
    // rest is what follows m_root: ":commit" for a root operation, or "/users/u1:runQuery" for a
    // query under a parent document.
    if (rest.startsWith(QLatin1Char(':')) || rest.endsWith(QLatin1String(":runQuery"))) {
        const QString op = rest.section(QLatin1Char(':'), -1);
        // For "/users/u1:runQuery" op is "runQuery" and parent is "users/u1"; for ":commit" parent
        // is empty.
        const QString parent = rest.section(QLatin1Char(':'), 0, -2).mid(1);
        const QJsonObject body = req.json();
        if (op == QLatin1String("runQuery"))
            return runQuery(parent, body, uid);
        if (op == QLatin1String("commit"))
            return commit(body, uid);
        if (op == QLatin1String("batchGet"))
            return batchGet(body, uid);
        if (op == QLatin1String("beginTransaction")) {
            // Each id is the base64 of a text carrying a running count, so each transaction gets a
            // distinct id; it starts with no reads.
            const QString id
                = QString::fromLatin1(QByteArray("tx+/" + QByteArray::number(++m_transactionCount)).toBase64());
            m_transactions.insert(id, {});
            log(req, QStringLiteral("beginTransaction"), {}, uid, 200);
            return HttpResponse::json(QJsonObject{{"transaction", id}});
        }
        if (op == QLatin1String("rollback")) {
            // Rolling back an unknown id still answers 200.
            m_transactions.remove(body.value(QLatin1String("transaction")).toString());
            log(req, QStringLiteral("rollback"), {}, uid, 200);
            return HttpResponse::json(QJsonObject{});
        }
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("unknown operation"));
    }
    const QString path = rest.mid(1);
    const QStringList segs = segmentsOf(path);
    // "." and ".." are refused rather than resolved; empty segments were already dropped, so
    // "users//u1" names users/u1.
    if (segs.isEmpty() || segs.contains(QStringLiteral("..")) || segs.contains(QStringLiteral(".")))
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid path"));
    // An even count of segments names a document ("users/u1"), an odd count a collection
    // ("users").
    const bool isDocument = segs.size() % 2 == 0;
    if (req.method == "GET" && !isDocument)
        return list(path, req, uid);
    if (req.method == "GET") {
        // Logged before the outcome is known, so a denied read appears with status 403.
        const bool allowed = canRead(uid, path);
        log(req, QStringLiteral("get"), path, uid, allowed ? 200 : 403);
        if (!allowed)
            return denied;
        // Checked after the rules, so a denied read inside a transaction still answers 403 rather
        // than hanging.
        if (req.query.hasQueryItem(QStringLiteral("transaction"))) {
            // The store never answers a single read inside a transaction; batchGet is the way.
            HttpResponse never;
            never.hang = true;
            return never;
        }
        if (!documents.contains(path))
            return error(404, QStringLiteral("NOT_FOUND"),
                         QStringLiteral("Document \"") + path + QStringLiteral("\" not found."));
        return HttpResponse::json(documentJson(path, documents.value(path)));
    }
    if (req.method == "DELETE" && isDocument) {
        // Empty fields make a signed-out delete fail the "anonymous" check, so only a signed-in
        // caller can delete.
        const bool allowed = canWrite(uid, path, {});
        log(req, QStringLiteral("delete"), path, uid, allowed ? 200 : 403);
        if (!allowed)
            return denied;
        // A document read by any open transaction cannot be deleted or patched; the request waits
        // transactionLockWaitMs and fails with 409.
        if (lockedByTransaction({path}, {}))
            return lockTimeout();
        documents.remove(path);
        return HttpResponse::json(QJsonObject{});
    }
    if (req.method == "PATCH" && isDocument) {
        const QJsonObject fields = req.json().value(QStringLiteral("fields")).toObject();
        const bool allowed = canWrite(uid, path, fields);
        log(req, QStringLiteral("patch"), path, uid, allowed ? 200 : 403);
        if (!allowed)
            return denied;
        if (lockedByTransaction({path}, {}))
            return lockTimeout();
        // Kept for tests to inspect; without a mask the body's fields replace the whole document.
        lastUpdateMask = req.query.allQueryItemValues(QStringLiteral("updateMask.fieldPaths"), QUrl::FullyDecoded);
        StoredDocument doc = documents.value(path);
        const DocTimestamp now = nextTime();
        // Only a new document gets a createTime here; an existing one keeps its own.
        if (!documents.contains(path))
            doc.createTime = now;
        doc.updateTime = now;
        if (lastUpdateMask.isEmpty())
            doc.fields = fields;
        // A mask path absent from the body is removed from the document: mask "a.b" with an empty
        // body deletes a.b.
        for (const QString &mask : lastUpdateMask)
            assign(doc.fields, FieldPath::split(mask), lookup(fields, FieldPath::split(mask)));
        // Checked on the merged document, so fields kept from before count toward the size too.
        if (const std::optional<QString> refused = refusal(path, doc.fields))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), *refused);
        doc.fields = storedFields(doc.fields);
        documents.insert(path, doc);
        return HttpResponse::json(documentJson(path, doc));
    }
    return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("unsupported method"));
}

// True when an open transaction other than writer has read any of these paths.
bool FakeCloud::lockedByTransaction(const QStringList &paths, const QString &writer) const
{
    for (auto it = m_transactions.begin(); it != m_transactions.end(); ++it) {
        if (it.key() == writer)
            continue;
        for (const QString &path : paths)
            if (it.value().contains(path))
                return true;
    }
    return false;
}

HttpResponse FakeCloud::lockTimeout() const
{
    // The store holds a write to a document an open transaction has read, then gives up.
    HttpResponse r = error(409, QStringLiteral("ABORTED"), QStringLiteral("Transaction lock timeout."));
    r.delayMs = transactionLockWaitMs;
    return r;
}

// Reads many documents in one call, all of them in one transaction when an id is given.
HttpResponse FakeCloud::batchGet(const QJsonObject &body, const QString &uid)
{
    HttpRequest fake;
    fake.method = "POST";
    const QString prefix = m_root.mid(1) + QLatin1Char('/');
    const QString tx = body.value(QLatin1String("transaction")).toString();
    // A transaction id that is unknown, or already committed or rolled back, is refused; an empty
    // id reads outside any transaction.
    if (!tx.isEmpty() && !m_transactions.contains(tx))
        return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("Transaction is invalid or has expired."));
    QStringList paths;
    // Each name must be a full document name under this project's root, or the whole request is
    // refused.
    for (const QJsonValue &name : body.value(QLatin1String("documents")).toArray()) {
        if (!name.toString().startsWith(prefix))
            return error(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid document name"));
        paths.append(name.toString().mid(prefix.size()));
    }
    // The batch is refused as a whole if any one document may not be read.
    const bool allowed = std::all_of(paths.begin(), paths.end(), [&](const QString &p) { return canRead(uid, p); });
    log(fake, QStringLiteral("batchGet"), paths.join(QLatin1Char(',')), uid, allowed ? 200 : 403);
    if (!allowed)
        return error(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));
    const QString readTime = nextTime().toString();
    QJsonArray out;
    for (const QString &path : paths) {
        // Records the update time each document had when read, a default one for a missing
        // document, so commit can detect later changes.
        if (!tx.isEmpty())
            m_transactions[tx].insert(path, documents.value(path).updateTime);
        // Missing documents are answered with their full name under "missing" rather than left
        // out.
        if (documents.contains(path))
            out.append(QJsonObject{{"found", documentJson(path, documents.value(path))}, {"readTime", readTime}});
        else
            out.append(QJsonObject{{"missing", prefix + path}, {"readTime", readTime}});
    }
    return HttpResponse::json(QJsonDocument(out));
}

// Lists a collection's direct documents in pages, optionally ordered by one field.
HttpResponse FakeCloud::list(const QString &collection, const HttpRequest &req, const QString &uid)
{
    // Access is checked for a document path inside the collection, so the collection as a whole
    // follows the same rule as its documents.
    const bool allowed = canRead(uid, collection + QStringLiteral("/x"));
    log(req, QStringLiteral("list"), collection, uid, allowed ? 200 : 403);
    if (!allowed)
        return error(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));
    QStringList ids = idsIn(collection);
    std::sort(ids.begin(), ids.end());
    // orderBy reads as "field" or "field desc"; a document lacking the field sorts as null, so in
    // ascending order it comes first.
    const QString orderBy = req.query.queryItemValue(QStringLiteral("orderBy"), QUrl::FullyDecoded);
    if (!orderBy.isEmpty()) {
        const QStringList parts = orderBy.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList field = FieldPath::split(parts.value(0));
        const bool desc = parts.value(1).toLower() == QLatin1String("desc");
        // Stable sort keeps the ascending id order among documents with equal values.
        std::stable_sort(ids.begin(), ids.end(), [&](const QString &a, const QString &b) {
            const auto va = lookup(documents.value(collection + '/' + a).fields, field);
            const auto vb = lookup(documents.value(collection + '/' + b).fields, field);
            const int c = compareValues(va.value_or(QJsonObject{{"nullValue", QJsonValue::Null}}),
                                        vb.value_or(QJsonObject{{"nullValue", QJsonValue::Null}}));
            return desc ? c > 0 : c < 0;
        });
    }
    // A missing, zero or negative pageSize means 300 per page.
    int pageSize = req.query.queryItemValue(QStringLiteral("pageSize")).toInt();
    if (pageSize <= 0)
        pageSize = 300;
    const QString token = req.query.queryItemValue(QStringLiteral("pageToken"), QUrl::FullyDecoded);
    // The page token is the base64 of the next start index; with 7 documents and pageSize 3,
    // tokens lead to starts 3 and 6, and the page at 6 has no token.
    const int start = token.isEmpty() ? 0 : QByteArray::fromBase64(token.toLatin1()).toInt();
    QJsonArray docs;
    for (int i = start; i < std::min<int>(ids.size(), start + pageSize); ++i)
        docs.append(documentJson(collection + '/' + ids[i], documents.value(collection + '/' + ids[i])));
    QJsonObject out;
    if (!docs.isEmpty())
        out.insert(QStringLiteral("documents"), docs);
    if (start + pageSize < ids.size())
        out.insert(QStringLiteral("nextPageToken"),
                   QString::fromLatin1(QByteArray::number(start + pageSize).toBase64()));
    return HttpResponse::json(out);
}

// Answers a structured query: scope, filter, rules, order, cursor, offset and limit, in that
// order.
HttpResponse FakeCloud::runQuery(const QString &parent, const QJsonObject &body, const QString &uid)
{
    const QJsonObject q = body.value(QLatin1String("structuredQuery")).toObject();
    const QJsonObject from = q.value(QLatin1String("from")).toArray().at(0).toObject();
    const QString collectionId = from.value(QLatin1String("collectionId")).toString();
    // With allDescendants every collection named collectionId under parent is searched, at any
    // depth.
    const bool allDescendants = from.value(QLatin1String("allDescendants")).toBool();
    const QString collection = parent.isEmpty() ? collectionId : parent + QLatin1Char('/') + collectionId;
    HttpRequest fake;
    fake.method = "POST";

    QStringList matches;
    for (auto it = documents.begin(); it != documents.end(); ++it) {
        const QString &path = it.key();
        const QString parentOfDoc = path.section(QLatin1Char('/'), 0, -2);
        // For "users/u1/notes/n1" the immediate collection id is "notes", and the path must lie
        // under parent when parent is given.
        const bool inScope = allDescendants ? (path.section(QLatin1Char('/'), -2, -2) == collectionId
                                               && (parent.isEmpty() || path.startsWith(parent + QLatin1Char('/'))))
                                            : parentOfDoc == collection;
        if (!inScope)
            continue;
        if (q.contains(QLatin1String("where"))
            && !matchesFilter(it.value().fields, q.value(QLatin1String("where")).toObject()))
            continue;
        matches.append(path);
    }
    // A query is refused as a whole when it could return a document the user may not read.
    bool allowed = allDescendants
        ? std::all_of(matches.begin(), matches.end(), [&](const QString &p) { return canRead(uid, p); })
        : canRead(uid, collection + QStringLiteral("/x"));
    // Rules are checked after filtering, so an allDescendants query is allowed when every matching
    // document is readable, including when nothing matches.
    log(fake, QStringLiteral("runQuery"), collection, uid, allowed ? 200 : 403);
    if (!allowed)
        return error(403, QStringLiteral("PERMISSION_DENIED"), QStringLiteral("Missing or insufficient permissions."));

    struct Order
    {
        QStringList field;
        bool desc;
    };
    QList<Order> orders;
    // Each order is a field path and a descending flag; any direction other than DESCENDING counts
    // as ascending.
    for (const QJsonValue &o : q.value(QLatin1String("orderBy")).toArray())
        orders.append(Order{FieldPath::split(o.toObject().value("field").toObject().value("fieldPath").toString()),
                            o.toObject().value("direction").toString() == QLatin1String("DESCENDING")});
    // orderBy leaves out documents that lack the field.
    matches.erase(std::remove_if(matches.begin(), matches.end(),
                                 [&](const QString &p) {
                                     // A document missing any ordered field drops out of the
                                     // results, not just out of the sort.
                                     return std::any_of(orders.begin(), orders.end(), [&](const Order &o) {
                                         return !lookup(documents.value(p).fields, o.field).has_value();
                                     });
                                 }),
                  matches.end());
    const bool lastDesc = !orders.isEmpty() && orders.last().desc;
    // Ties on every order are broken by document path as text, in the direction of the last order,
    // or ascending when no order is given.
    auto compareDocs = [&](const QString &a, const QString &b) {
        for (const Order &o : orders) {
            const int c = compareValues(*lookup(documents.value(a).fields, o.field),
                                        *lookup(documents.value(b).fields, o.field));
            if (c)
                return o.desc ? -c : c;
        }
        const int c = a == b ? 0 : (a < b ? -1 : 1);
        return lastDesc ? -c : c;
    };
    std::sort(matches.begin(), matches.end(),
              [&](const QString &a, const QString &b) { return compareDocs(a, b) < 0; });

    if (q.contains(QLatin1String("startAt"))) {
        const QJsonObject cursor = q.value(QLatin1String("startAt")).toObject();
        const QJsonArray values = cursor.value(QLatin1String("values")).toArray();
        const bool before = cursor.value(QLatin1String("before")).toBool();
        // Compares a document with the cursor over as many values as both the cursor and the
        // orders have, flipping the result for descending orders.
        auto compareCursor = [&](const QString &p) {
            for (qsizetype i = 0; i < std::min<qsizetype>(values.size(), orders.size()); ++i) {
                const int c = compareValues(*lookup(documents.value(p).fields, orders[i].field), values[i].toObject());
                if (c)
                    return orders[i].desc ? -c : c;
            }
            return 0;
        };
        matches.erase(std::remove_if(matches.begin(), matches.end(),
                                     [&](const QString &p) {
                                         const int c = compareCursor(p);
                                         // With before the cursor's own position is kept (at or
                                         // after it); without it, documents equal to the cursor
                                         // are dropped too.
                                         return before ? c < 0 : c <= 0;
                                     }),
                      matches.end());
    }
    // Offset is applied after the cursor and before the limit; an offset past the end leaves
    // nothing.
    const int offset = q.value(QLatin1String("offset")).toInt();
    matches = matches.mid(offset);
    if (q.contains(QLatin1String("limit")))
        matches = matches.mid(0, q.value(QLatin1String("limit")).toInt());

    const QString readTime = nextTime().toString();
    QJsonArray out;
    for (const QString &p : matches)
        out.append(QJsonObject{{"document", documentJson(p, documents.value(p))}, {"readTime", readTime}});
    // An empty result is still one entry holding only readTime.
    if (out.isEmpty())
        out.append(QJsonObject{{"readTime", readTime}});
    return HttpResponse::json(QJsonDocument(out));
}

// Applies a list of writes all or nothing, in a transaction when an id is given.
HttpResponse FakeCloud::commit(const QJsonObject &body, const QString &uid)
{
    HttpRequest fake;
    fake.method = "POST";
    const QString tx = body.value(QLatin1String("transaction")).toString();
    auto refuse = [&](int status, const QString &name, const QString &message) {
        log(fake, QStringLiteral("commit"), {}, uid, status);
        return error(status, name, message);
    };
    // The hook runs before any check, so a test can change documents to set up a conflict.
    if (beforeCommit)
        beforeCommit();
    if (!tx.isEmpty()) {
        if (!m_transactions.contains(tx))
            return refuse(400, QStringLiteral("INVALID_ARGUMENT"),
                          QStringLiteral("Transaction is invalid or has expired."));
        // The transaction is taken out here, so it ends even when the commit is refused below and
        // cannot be committed twice.
        const QHash<QString, DocTimestamp> reads = m_transactions.take(tx);
        // Each remaining forced abort refuses one transactional commit.
        if (abortTransactionCommits > 0) {
            --abortTransactionCommits;
            return refuse(409, QStringLiteral("ABORTED"), QStringLiteral("Too much contention on these documents."));
        }
        // Any document whose update time changed since the transaction read it aborts the commit;
        // a document created or deleted since then also counts as changed.
        for (auto it = reads.begin(); it != reads.end(); ++it) {
            if (documents.value(it.key()).updateTime != it.value())
                return refuse(409, QStringLiteral("ABORTED"),
                              QStringLiteral("Too much contention on these documents."));
        }
    }
    const QString prefix = m_root.mid(1) + QLatin1Char('/');
    // Writes go to a copy, so a refused write leaves documents untouched and later writes in the
    // batch see the earlier ones.
    QMap<QString, StoredDocument> next = documents;
    // All writes of one commit share one time, which is also the commitTime.
    const DocTimestamp now = nextTime();
    QJsonArray results;
    QStringList paths;
    QStringList lastMask;
    for (const QJsonValue &wv : body.value(QLatin1String("writes")).toArray()) {
        const QJsonObject w = wv.toObject();
        const bool isDelete = w.contains(QLatin1String("delete"));
        const QJsonObject update = w.value(QLatin1String("update")).toObject();
        const QString name
            = isDelete ? w.value(QLatin1String("delete")).toString() : update.value(QLatin1String("name")).toString();
        // A write must name a document, an even number of segments under this project's root.
        if (!name.startsWith(prefix) || segmentsOf(name.mid(prefix.size())).size() % 2 != 0)
            return refuse(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid document name"));
        const QString path = name.mid(prefix.size());
        paths.append(path);
        // failWrites maps a path to the status name returned for any write to it.
        if (failWrites.contains(path))
            return refuse(400, failWrites.value(path), QStringLiteral("failed on purpose"));
        const QJsonObject fields = update.value(QLatin1String("fields")).toObject();
        // Deletes are checked with empty fields, so a signed-out delete is always refused.
        if (!canWrite(uid, path, fields))
            return refuse(403, QStringLiteral("PERMISSION_DENIED"),
                          QStringLiteral("Missing or insufficient permissions."));
        const bool exists = next.contains(path);
        // The exists check runs against this batch's state, so a create after a delete of the same
        // path in one commit passes.
        if (w.contains(QLatin1String("currentDocument"))) {
            const QJsonObject pre = w.value(QLatin1String("currentDocument")).toObject();
            if (pre.contains(QLatin1String("exists"))) {
                const bool want = pre.value(QLatin1String("exists")).toBool();
                if (want && !exists)
                    return refuse(404, QStringLiteral("NOT_FOUND"), QStringLiteral("No document to update: ") + name);
                if (!want && exists)
                    return refuse(409, QStringLiteral("ALREADY_EXISTS"),
                                  QStringLiteral("Document already exists: ") + name);
            }
            // An updateTime precondition needs the document to exist with exactly that update
            // time.
            if (pre.contains(QLatin1String("updateTime"))
                && (!exists
                    || DocTimestamp::parse(pre.value(QLatin1String("updateTime")).toString())
                        != next.value(path).updateTime))
                return refuse(400, QStringLiteral("FAILED_PRECONDITION"),
                              QStringLiteral("the stored version of the document differs"));
        }
        if (isDelete) {
            next.remove(path);
            results.append(QJsonObject{{"updateTime", now.toString()}});
            continue;
        }
        StoredDocument doc = next.value(path);
        if (!exists)
            doc.createTime = now;
        doc.updateTime = now;
        // With a mask only the masked paths change; without one the write replaces every field.
        if (w.contains(QLatin1String("updateMask"))) {
            QStringList mask;
            for (const QJsonValue &m :
                 w.value(QLatin1String("updateMask")).toObject().value(QLatin1String("fieldPaths")).toArray())
                mask.append(m.toString());
            QList<QStringList> maskPaths;
            for (const QString &m : mask) {
                const QStringList segs = FieldPath::split(m);
                if (segs.isEmpty())
                    return refuse(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("invalid field path ") + m);
                maskPaths.append(segs);
            }
            // Like the service: every written value must lie under a path of the mask.
            QList<QStringList> written;
            // Every written value must lie under some mask path: fields {a: {b: 1}} pass with mask
            // "a" or "a.b" but are refused with mask "c".
            leaves(fields, {}, written);
            for (const QStringList &leaf : written) {
                const bool covered = std::any_of(maskPaths.begin(), maskPaths.end(),
                                                 [&](const QStringList &m) { return leaf.mid(0, m.size()) == m; });
                if (!covered)
                    return refuse(400, QStringLiteral("INVALID_ARGUMENT"),
                                  QStringLiteral("Update mask does not cover the field ") + leaf.join('.'));
            }
            // As in PATCH, a mask path with no value in the body is removed from the document.
            for (const QStringList &m : maskPaths)
                assign(doc.fields, m, lookup(fields, m));
            lastMask = mask;
        } else {
            doc.fields = fields;
        }
        QJsonArray transformResults;
        for (const QJsonValue &tv : w.value(QLatin1String("updateTransforms")).toArray()) {
            const QJsonObject t = tv.toObject();
            // Only REQUEST_TIME is supported; it sets the field to this commit's time and reports
            // that value in transformResults.
            if (t.value(QLatin1String("setToServerValue")).toString() != QLatin1String("REQUEST_TIME"))
                return refuse(400, QStringLiteral("INVALID_ARGUMENT"), QStringLiteral("unsupported transform"));
            const QJsonObject value{{"timestampValue", now.toString()}};
            assign(doc.fields, FieldPath::split(t.value(QLatin1String("fieldPath")).toString()), value);
            transformResults.append(value);
        }
        // Checked after masks and transforms are applied, so the full stored document is measured.
        if (const std::optional<QString> refused = refusal(path, doc.fields))
            return refuse(400, QStringLiteral("INVALID_ARGUMENT"), *refused);
        doc.fields = storedFields(doc.fields);
        next.insert(path, doc);
        QJsonObject result{{"updateTime", now.toString()}};
        if (!transformResults.isEmpty())
            result.insert(QStringLiteral("transformResults"), transformResults);
        results.append(result);
    }
    // Checked after all writes are built: another open transaction that read any written path
    // delays the commit and fails it with 409, writing nothing.
    if (lockedByTransaction(paths, tx)) {
        log(fake, QStringLiteral("commit"), paths.join(QLatin1Char(',')), uid, 409);
        return lockTimeout();
    }
    documents = next;
    // Any commit with writes replaces lastUpdateMask with the mask of its last masked write, or
    // with an empty list when no write had a mask.
    if (!lastMask.isEmpty() || body.value(QLatin1String("writes")).toArray().size() > 0)
        lastUpdateMask = lastMask;
    log(fake, QStringLiteral("commit"), paths.join(QLatin1Char(',')), uid, 200);
    return HttpResponse::json(QJsonObject{{"writeResults", results}, {"commitTime", now.toString()}});
}

// Takes file uploads as the storage upload endpoint does, one file per POST.
HttpResponse FakeCloud::storageRequest(const HttpRequest &req, const QString &uid)
{
    const QString expected = QStringLiteral("/storage/b/") + m_bucket + QStringLiteral("/o");
    const QString name = req.query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    // Only a POST to exactly this bucket's object path with a name is taken; anything else is
    // logged and answered 400.
    if (req.method != "POST" || req.path != expected || name.isEmpty()) {
        log(req, QStringLiteral("upload"), name, uid, 400);
        return HttpResponse::json(QJsonObject{{"error", QJsonObject{{"code", 400}, {"message", "Invalid request."}}}},
                                  400);
    }
    const QStringList segs = name.split(QLatin1Char('/'));
    // Only "user-logs/{uid}/{file}" with the caller's own uid is writable, so signed-out uploads
    // are always refused.
    const bool allowed = !uid.isEmpty() && segs.size() == 3 && segs[0] == QLatin1String("user-logs") && segs[1] == uid
        && !segs[2].isEmpty();
    log(req, QStringLiteral("upload"), name, uid, allowed ? 200 : 403);
    if (!allowed)
        return HttpResponse::json(QJsonObject{{"error", QJsonObject{{"code", 403}, {"message", "Permission denied."}}}},
                                  403);
    const QString type = QString::fromLatin1(req.header("content-type"));
    // A second upload to the same name replaces the first; the size is answered as a string.
    files.insert(name, StoredFile{req.body, type});
    return HttpResponse::json(QJsonObject{
        {"name", name}, {"bucket", m_bucket}, {"contentType", type}, {"size", QString::number(req.body.size())}});
}

} // namespace norvel::test
