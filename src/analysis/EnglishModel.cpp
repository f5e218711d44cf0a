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

// A base-30 index (first letter most significant) as the table's five-bit index.
quint32 toTableIndex(quint32 index, int n)
{
    quint32 out = 0;
    for (int i = 0; i < n; ++i) {
        out |= (index % 30) << (EnglishModel::kBits * i);
        index /= 30;
    }
    return out;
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
    if (bytes.size() < 10 || !bytes.startsWith("QMNG") || bytes[4] != 1) {
        error = QStringLiteral("not an n-gram table of this program");
        return false;
    }
    const int backoff = quint8(bytes[5]);
    const QByteArray payload = qUncompress(bytes.mid(6));
    if (payload.isEmpty()) {
        error = QStringLiteral("the n-gram table is damaged");
        return false;
    }
    Reader in(payload);
    // Level by level: every n-gram the texts never showed costs its (n−1)-gram plus the
    // backoff, so the flat table of each level is the one below, repeated, with the seen
    // n-grams written over it.
    std::vector<uint8_t> level(size_t(1) << kBits, 255);
    std::vector<uint8_t> next;
    for (int n = 1; n <= kOrder && in.ok(); ++n) {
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
            const quint32 at = toTableIndex(index, n);
            if (index >= 24300000u || at >= level.size()) {
                error = QStringLiteral("the n-gram table is damaged");
                return false;
            }
            level[at] = uint8_t(cost);
            if (n == 1) {
                m_frequency[index] = std::exp2(-double(cost) / 8);
            }
        }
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
    m_table.swap(level);
    return true;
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

const EnglishModel &EnglishModel::builtIn()
{
    static const EnglishModel model = [] {
        EnglishModel m;
        QString error;
        if (!m.load(readResource(QStringLiteral(":/analysis/english5.qmm")), error)) {
            qFatal("The built-in English model cannot be read: %s", qPrintable(error));
        }
        return m;
    }();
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
