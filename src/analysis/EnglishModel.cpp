#include "analysis/EnglishModel.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz .,'";

// Little-endian and varint reads that stop at the end of the bytes instead of running past it.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    quint32 u32() { return take(4); }
    quint32 u16() { return take(2); }
    quint32 u8() { return take(1); }
    quint32 varint()
    {
        quint32 value = 0;
        for (int shift = 0; shift < 35 && m_ok; shift += 7) {
            const quint32 byte = u8();
            value |= (byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                return value;
            }
        }
        m_ok = false;
        return 0;
    }

private:
    quint32 take(int size)
    {
        if (!m_ok || m_at + size > m_bytes.size()) {
            m_ok = false;
            return 0;
        }
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            value |= quint32(quint8(m_bytes[m_at + i])) << (8 * i);
        }
        m_at += size;
        return value;
    }

    const QByteArray &m_bytes;
    qsizetype m_at = 0;
    bool m_ok = true;
};

// A base-`base` index (first letter most significant) as the table's five-bit index.
quint32 toTableIndex(quint32 index, int n, quint32 base)
{
    quint32 out = 0;
    for (int i = 0; i < n; ++i) {
        out |= (index % base) << (EnglishModel::kBits * i);
        index /= base;
    }
    return out;
}

// Reads levels 1 … 5 of a model over `base` letters into one flat table of five-bit indexes.
// Level by level: every n-gram the texts never showed costs its (n−1)-gram plus the backoff, so
// the flat table of each level is the one below, repeated, with the seen n-grams written over it.
bool readLevels(Reader &in, quint32 base, int backoff, std::vector<uint8_t> &level,
                std::array<double, EnglishModel::kLetters> &frequency, std::vector<uint8_t> *four = nullptr)
{
    constexpr int kBits = EnglishModel::kBits;
    level.assign(size_t(1) << kBits, 255);
    std::vector<uint8_t> next;
    quint32 limit = 1;
    for (int n = 1; n <= EnglishModel::kOrder && in.ok(); ++n) {
        limit *= base;
        if (n > 1) {
            const size_t below = level.size();
            next.assign(below << kBits, 255);
            for (size_t first = 0; first < (size_t(1) << kBits); ++first) {
                uint8_t *out = next.data() + (first * below);
                for (size_t i = 0; i < below; ++i) {
                    out[i] = uint8_t(std::min(255, level[i] + backoff));
                }
            }
            level.swap(next);
        }
        const quint32 count = in.u32();
        quint32 index = 0;
        for (quint32 k = 0; k < count && in.ok(); ++k) {
            index += in.varint();
            const quint32 cost = in.u8();
            if (index >= limit) {
                return false;
            }
            level[toTableIndex(index, n, base)] = uint8_t(cost);
            if (n == 1) {
                frequency[index] = std::exp2(-double(cost) / 8);
            }
        }
        if (n == 4 && four) {
            *four = level;
        }
    }
    return in.ok();
}

// The corpora hold rows of dots and spaced ellipses (". . . ."), which make the mark after a
// couple of marks nearly certain: a text of nothing but dots then costs a third of a bit a
// character, far less than English, and a search that finds no English ends there. A window of
// `order` letters holding three marks or more costs at least kMarkRunCost (in prose it is rare).
constexpr int kFirstMark = 27; // '.', then ',' and '\''
constexpr uint8_t kMarkRunCost = 48;
void floorMarkRuns(std::vector<uint8_t> &table, int order, int at = 0, uint32_t index = 0,
                   int marks = 0)
{
    if (at == order) {
        if (marks >= 3) {
            table[index] = std::max(table[index], kMarkRunCost);
        }
        return;
    }
    // Once the marks still needed fill the places left, only marks may follow.
    const int from = 3 - marks >= order - at ? kFirstMark : 0;
    for (int c = from; c < EnglishModel::kLetters; ++c) {
        floorMarkRuns(table, order, at + 1, (index << EnglishModel::kBits) | uint32_t(c),
                      marks + (c >= kFirstMark));
    }
}

// Likewise a letter three times running ("aaa"), which English hardly writes: a text of one
// letter would otherwise cost less than four bits a character, a trap for a search that finds
// nothing better.
void floorTriples(std::vector<uint8_t> &table, int order)
{
    constexpr int kLetters = EnglishModel::kLetters;
    uint32_t lead = 1;
    for (int k = 3; k < order; ++k) {
        lead *= kLetters;
    }
    for (uint32_t head = 0; head < lead; ++head) {
        uint32_t index = 0;
        for (uint32_t h = head, k = 3; k < uint32_t(order); ++k, h /= kLetters) {
            index = (index << EnglishModel::kBits) | (h % kLetters);
        }
        for (int c = 0; c < kLetters; ++c) {
            const uint32_t c3 = (uint32_t(c) << (2 * EnglishModel::kBits)) |
                                (uint32_t(c) << EnglishModel::kBits) | uint32_t(c);
            uint8_t &cost = table[(index << (3 * EnglishModel::kBits)) | c3];
            cost = std::max(cost, kMarkRunCost);
        }
    }
}

QByteArray readResource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QChar EnglishModel::letter(int code)
{
    return QLatin1Char(kAlphabet[code]);
}

int EnglishModel::codeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') {
        return u - 'a';
    }
    switch (u) {
    case ' ':
        return 26;
    case '.':
        return 27;
    case ',':
        return 28;
    case '\'':
        return 29;
    default:
        return -1;
    }
}

bool EnglishModel::load(const QByteArray &bytes, QString &error)
{
    const char version = bytes.size() >= 10 ? bytes[4] : 0;
    if (!bytes.startsWith("QMNG") || (version != 1 && version != 2) ||
        bytes.size() < (version == 1 ? 10 : 12)) {
        error = QStringLiteral("not an n-gram table of this program");
        return false;
    }
    const int backoff = quint8(bytes[5]);
    if (version == 2) {
        if (quint8(bytes[6]) != 26 || quint8(bytes[7]) != kMaxOrder) {
            error = QStringLiteral("not an n-gram table of this program");
            return false;
        }
        return loadLetters(qUncompress(bytes.mid(8)), backoff, error);
    }
    const QByteArray payload = qUncompress(bytes.mid(6));
    if (payload.isEmpty()) {
        error = QStringLiteral("the n-gram table is damaged");
        return false;
    }
    Reader in(payload);
    std::vector<uint8_t> level;
    m_frequency.fill(0);
    if (!readLevels(in, kLetters, backoff, level, m_frequency, &m_coarse)) {
        error = QStringLiteral("the n-gram table is damaged");
        return false;
    }
    const quint32 characters = in.u32();
    m_characters.clear();
    double total = 0;
    for (quint32 k = 0; k < characters && in.ok(); ++k) {
        const QChar c(char16_t(in.u16()));
        const double count = in.u32();
        m_characters.emplace_back(c, count);
        total += count;
    }
    if (!in.ok()) {
        error = QStringLiteral("the n-gram table is damaged");
        return false;
    }
    for (auto &entry : m_characters) {
        entry.second /= total;
    }
    double sum = 0;
    for (const double f : m_frequency) {
        sum += f;
    }
    for (double &f : m_frequency) {
        f /= sum;
    }
    m_letters = kLetters;
    m_order = kOrder;
    m_backoff = backoff;
    m_table.swap(level);
    m_hash.clear();
    floorMarkRuns(m_table, kOrder);
    floorMarkRuns(m_coarse, kCoarseOrder);
    floorTriples(m_table, kOrder);
    floorTriples(m_coarse, kCoarseOrder);
    measureEnglish();
    return true;
}

bool EnglishModel::loadLetters(const QByteArray &payload, int backoff, QString &error)
{
    error = QStringLiteral("the n-gram table is damaged");
    if (payload.isEmpty()) {
        return false;
    }
    Reader in(payload);
    std::vector<uint8_t> level;
    m_frequency.fill(0);
    if (!readLevels(in, 26, backoff, level, m_frequency, &m_coarse)) {
        return false;
    }
    const quint32 count = in.u32();
    if (!in.ok() || count > (1u << 26)) {
        return false;
    }
    // At most half full, so a miss ends after a probe or two.
    int bits = 1;
    while ((1u << bits) < count * 2) {
        ++bits;
    }
    std::vector<uint64_t> hash(size_t(1) << bits, kEmpty);
    const uint32_t mask = (1u << bits) - 1;
    const int shift = 32 - bits;
    quint32 index = 0;
    for (quint32 k = 0; k < count && in.ok(); ++k) {
        index += in.varint();
        const quint32 cost = in.u8();
        if (index >= 308915776u) { // 26^6
            return false;
        }
        const uint32_t key = toTableIndex(index, kMaxOrder, 26);
        uint32_t slot = (key * 0x9e3779b1u) >> shift;
        while (uint32_t(hash[slot]) != kEmpty && uint32_t(hash[slot]) != key) {
            slot = (slot + 1) & mask;
        }
        hash[slot] = (uint64_t(cost) << 32) | key;
    }
    if (!in.ok()) {
        return false;
    }
    double sum = 0;
    for (const double f : m_frequency) {
        sum += f;
    }
    for (double &f : m_frequency) {
        f /= sum;
    }
    m_characters.clear();
    m_letters = 26;
    m_order = kMaxOrder;
    m_backoff = backoff;
    m_table.swap(level);
    m_hash.swap(hash);
    m_hashMask = mask;
    m_hashShift = shift;
    error.clear();
    measureEnglish();
    return true;
}

QString EnglishModel::foldForModel(QStringView folded) const
{
    if (spaced()) {
        return folded.toString();
    }
    QString out;
    out.reserve(folded.size());
    for (const QChar c : folded) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            out += c;
        }
    }
    return out;
}

void EnglishModel::measureEnglish()
{
    // The held-out sample none of the models was built from.
    const QString text = foldForModel(sample());
    std::vector<uint8_t> codes;
    codes.reserve(size_t(text.size()));
    qint64 cost = 0;
    qint64 windows = 0;
    for (const QChar c : text) {
        const int code = codeOf(c);
        if (code < 0 || (code >= m_letters)) {
            codes.clear(); // a line break: the next piece starts afresh
            continue;
        }
        codes.push_back(uint8_t(code));
        if (int(codes.size()) >= m_order) {
            cost += windowCost(codes.data() + codes.size() - size_t(m_order));
            ++windows;
        }
    }
    m_englishBits = windows > 0 ? double(cost) / 8 / double(windows) : 0;
}

double EnglishModel::characterFrequency(QChar c) const
{
    for (const auto &entry : m_characters) {
        if (entry.first == c) {
            return entry.second;
        }
    }
    return 0;
}

namespace {

// A model built into the library; without it the program cannot analyse at all.
EnglishModel loadBuiltIn(const QString &resource, const char *what)
{
    EnglishModel m;
    QString error;
    if (!m.load(readResource(resource), error)) {
        qFatal("The built-in %s cannot be read: %s", what, qPrintable(error));
    }
    return m;
}

} // namespace

const EnglishModel &EnglishModel::builtIn()
{
    static const EnglishModel model =
        loadBuiltIn(QStringLiteral(":/analysis/english5.qmm"), "English model");
    return model;
}

const EnglishModel &EnglishModel::builtInLetters()
{
    static const EnglishModel model =
        loadBuiltIn(QStringLiteral(":/analysis/letters6.qmm"), "letter model");
    return model;
}

const QString &EnglishModel::sample()
{
    static const QString text =
        QString::fromLatin1(readResource(QStringLiteral(":/analysis/english-sample.txt")));
    return text;
}

QString foldEnglish(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool space = true; // no space at the start
    for (const QChar c : text) {
        QChar l = c.toLower();
        if (l == QChar(0x2019) || l == QChar(0x2018)) {
            l = QLatin1Char('\'');
        }
        if (l.isSpace()) {
            l = QLatin1Char(' ');
        }
        if (EnglishModel::codeOf(l) < 0) {
            continue;
        }
        if (l == QLatin1Char(' ')) {
            if (space) {
                continue;
            }
            space = true;
        } else {
            space = false;
        }
        out += l;
    }
    if (out.endsWith(QLatin1Char(' '))) {
        out.chop(1);
    }
    return out;
}
