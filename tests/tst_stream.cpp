// The engine fed piece by piece, and bytes turned into text block by block: wherever the input
// is cut, the result is that of the whole input at once.
#include "Literal.h"

#include "base/ByteText.h"
#include "base/Random.h"
#include "cipher/Cipher.h"

#include <QTest>

#include <vector>

namespace {

// A key with every kind of entry: repeated and empty legends, a character in six cells (more
// than the encoder's fast path takes), one in none, longer cells and legends.
KeySnapshot awkwardKey(WyRandom &rng)
{
    const QString pool = QStringLiteral("abcdeABC  \n\u00e9xy");
    KeySnapshot k;
    auto entry = [&] {
        const int kind = rng.draw(12, 0);
        return kind == 0   ? QString()
               : kind == 1 ? pool.mid(rng.draw(12, 0), 3)
                           : pool.mid(rng.draw(int(pool.size()), 0), 1);
    };
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        k.setCell(n, n % 20 == 3 ? QStringLiteral("q") : entry());
    }
    for (int i = 0; i < KeyGrid::kSide; ++i) {
        k.setColumn(i, entry());
        k.setRow(i, entry());
    }
    return k;
}

QString randomText(WyRandom &rng, const QString &pool, int length)
{
    QString text;
    for (int i = 0; i < length; ++i) {
        text += pool.at(rng.draw(int(pool.size()), 0));
    }
    return text;
}

// Cuts `size` into pieces of random lengths, some of them empty or one unit long.
std::vector<qsizetype> randomCuts(WyRandom &rng, qsizetype size)
{
    std::vector<qsizetype> cuts{0};
    while (cuts.back() < size) {
        cuts.push_back(qMin(size, cuts.back() + rng.draw(5, 0) * rng.draw(40, 0)));
    }
    return cuts;
}

QString decodeInBlocks(const QByteArray &bytes, TextEncoding encoding,
                       const std::vector<qsizetype> &cuts, bool *ok = nullptr,
                       qint64 *offset = nullptr)
{
    TextDecoder decoder(encoding);
    QString text;
    bool good = true;
    for (size_t i = 1; i < cuts.size() && good; ++i) {
        good = decoder.decode(bytes.constData() + cuts[i - 1], cuts[i] - cuts[i - 1], text);
    }
    good = good && decoder.finish();
    if (ok) {
        *ok = good;
    }
    if (offset) {
        *offset = decoder.errorOffset();
    }
    return text;
}

std::vector<qsizetype> everyByte(qsizetype size)
{
    std::vector<qsizetype> cuts;
    for (qsizetype i = 0; i <= size; ++i) {
        cuts.push_back(i);
    }
    return cuts;
}

// Bytes drawn from `pieces` (each a whole character or more, or a broken one), `count` of them.
QByteArray randomBytes(WyRandom &rng, const QList<QByteArray> &pieces, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += pieces.at(rng.draw(int(pieces.size()), 0));
    }
    return bytes;
}

} // namespace

class TestStream : public QObject
{
    Q_OBJECT
private slots:
    void piecesEncipherAsTheWholeText();
    void piecesDecipherAsTheWholeText();
    void aNewTextForgetsTheCodeAndThePair();
    void utf8SplitAnywhereDecodesTheSame_data();
    void utf8SplitAnywhereDecodesTheSame();
    void invalidBytesAreFoundAtTheirOffset_data();
    void invalidBytesAreFoundAtTheirOffset();
    void windows1252MapsEveryByte();
    void bytesDecipherAsTheirText_data();
    void bytesDecipherAsTheirText();
    void everyPlaceInAWindowIsReadAlike_data();
    void everyPlaceInAWindowIsReadAlike();
};

void TestStream::piecesEncipherAsTheWholeText()
{
    WyRandom rng(4);
    for (int round = 0; round < 60; ++round) {
        const KeySnapshot key = round % 3 == 0 ? defaultKey() : awkwardKey(rng);
        const QString text = randomText(rng, QStringLiteral("abcdeqxyz AE\n\u00e9!"), 400);
        WyRandom whole(round);
        WyRandom literal(round);
        WyRandom pieces(round);
        const QString expected = literalEncipher(text, key, literal);
        QCOMPARE(encipher(text, key, whole), expected);

        Encoder encoder(key, pieces);
        QString out;
        const std::vector<qsizetype> cuts = randomCuts(rng, text.size());
        for (size_t i = 1; i < cuts.size(); ++i) {
            encoder.encipher(QStringView(text).mid(cuts[i - 1], cuts[i] - cuts[i - 1]), out);
        }
        QCOMPARE(out, expected);
        // The generator was left where the whole run leaves it.
        QCOMPARE(pieces.next(), literal.next());
    }
}

void TestStream::piecesDecipherAsTheWholeText()
{
    WyRandom rng(8);
    for (int round = 0; round < 60; ++round) {
        const KeySnapshot key = round % 3 == 0 ? defaultKey() : awkwardKey(rng);
        // Legend characters and spaces, runs of both, so pieces end inside pairs and between.
        const QString text = randomText(rng, QStringLiteral("CRYPT0123  abcAB\n\u00e9"), 500);
        const QString expected = literalDecipher(text, key);
        QCOMPARE(decipher(text, key), expected);

        Decoder decoder(key);
        QString out;
        const std::vector<qsizetype> cuts = randomCuts(rng, text.size());
        for (size_t i = 1; i < cuts.size(); ++i) {
            decoder.decipher(QStringView(text).mid(cuts[i - 1], cuts[i] - cuts[i - 1]), out);
        }
        QCOMPARE(out, expected);
    }
    // Long enough for whole 64-unit windows, one unit at a time and all at once.
    const QString cipher =
        encipher(QString(3000, QLatin1Char('e')) + QStringLiteral("the end"), defaultKey(), rng);
    Decoder decoder(defaultKey());
    QString out;
    for (QChar ch : cipher) {
        decoder.decipher(QStringView(&ch, 1), out);
    }
    QCOMPARE(out, literalDecipher(cipher, defaultKey()));
}

void TestStream::aNewTextForgetsTheCodeAndThePair()
{
    // With b in no cell, "b" at the start of a text gives nothing, also after a text that ended
    // on a code to repeat.
    KeySnapshot key = defaultKey();
    for (int n = 0; n < KeyGrid::kCells; ++n) {
        if (key.cells[static_cast<size_t>(n)] == QLatin1String("b")) {
            key.setCell(n, QStringLiteral("#"));
        }
    }
    WyRandom a(3);
    WyRandom b(3);
    Encoder encoder(key, a);
    QString out;
    encoder.encipher(u"a", out);
    encoder.startText();
    encoder.encipher(u"b", out);
    QString whole;
    Encoder fresh(key, b);
    fresh.encipher(u"a", whole);
    QCOMPARE(out, whole);

    // A first character waiting at the end of one text does not pair with the next text's.
    Decoder decoder(defaultKey());
    QString plain;
    decoder.decipher(u"C", plain);
    decoder.startText();
    decoder.decipher(u"R0", plain);
    QCOMPARE(plain, decipher(QStringLiteral("R0"), defaultKey()));
}

void TestStream::utf8SplitAnywhereDecodesTheSame_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("multi-byte characters") << QByteArray("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z")
                                           << QStringLiteral("a\u00e9\u20ac\U0001F600z");
    QTest::newRow("CR LF, lone CR, paragraph separator") << QByteArray("a\r\nb\rc\n\nd\xe2\x80\xa9"
                                                                       "e\r")
                                                         << QStringLiteral("a\nb\nc\n\nd\ne\n");
    QTest::newRow("a byte order mark opens the input only")
        << QByteArray("\xef\xbb\xbfx\xef\xbb\xbf") << QStringLiteral("x\ufeff");
    QTest::newRow("long ASCII with a CR inside a wide block")
        << QByteArray("0123456789abcdefghij\r\nklmnopqrstuvwxyz0123456789")
        << QStringLiteral("0123456789abcdefghij\nklmnopqrstuvwxyz0123456789");
}

void TestStream::utf8SplitAnywhereDecodesTheSame()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    bool ok = false;
    QCOMPARE(decodeInBlocks(bytes, TextEncoding::Utf8, {0, bytes.size()}, &ok), text);
    QVERIFY(ok);
    QCOMPARE(decodeInBlocks(bytes, TextEncoding::Utf8, everyByte(bytes.size()), &ok), text);
    QVERIFY(ok);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        QCOMPARE(decodeInBlocks(bytes, TextEncoding::Utf8, {0, cut, bytes.size()}, &ok), text);
    }
}

void TestStream::invalidBytesAreFoundAtTheirOffset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("stray continuation byte") << QByteArray("abc\x80") << qint64(3);
    QTest::newRow("overlong slash") << QByteArray("ab\xc0\xaf") << qint64(2);
    QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << qint64(0);
    QTest::newRow("surrogate") << QByteArray("x\xed\xa0\x80") << qint64(1);
    QTest::newRow("past U+10FFFF") << QByteArray("xy\xf4\x90\x80\x80") << qint64(2);
    QTest::newRow("lead byte F5") << QByteArray("\xf5\x80\x80\x80") << qint64(0);
    QTest::newRow("sequence broken by ASCII") << QByteArray("ok\xe2\x82z") << qint64(2);
    QTest::newRow("input ends inside a character") << QByteArray("end\xe2\x82") << qint64(3);
    QTest::newRow("after a long valid run")
        << QByteArray("0123456789abcdefghijklmnopqrstuvwxyz\xff") << qint64(36);
}

void TestStream::invalidBytesAreFoundAtTheirOffset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, offset);
    // The same offset whether the bad sequence arrives whole or one byte at a time.
    for (const std::vector<qsizetype> &cuts :
         {std::vector<qsizetype>{0, bytes.size()}, everyByte(bytes.size())}) {
        bool ok = true;
        qint64 at = -1;
        decodeInBlocks(bytes, TextEncoding::Utf8, cuts, &ok, &at);
        QVERIFY(!ok);
        QCOMPARE(at, offset);
    }
}

void TestStream::windows1252MapsEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r') {
            all.append(static_cast<char>(b));
        }
    }
    bool ok = false;
    const QString text = decodeInBlocks(all, TextEncoding::Windows1252, everyByte(all.size()), &ok);
    QVERIFY(ok);
    QCOMPARE(text.size(), all.size());
    QCOMPARE(text.at(0x80 - 1), QChar(0x20AC)); // one place down: the CR is left out
    QByteArray back;
    encodeText(text, TextEncoding::Windows1252, back);
    QCOMPARE(back, all);
    QCOMPARE(decodeInBlocks(QByteArray("a\r\nb\r"), TextEncoding::Windows1252, {0, 2, 5}),
             QStringLiteral("a\nb\n"));
}

void TestStream::bytesDecipherAsTheirText_data()
{
    QTest::addColumn<KeySnapshot>("key");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("suits");

    // The legends of the default key, many times over, so that most pieces are pairs.
    QList<QByteArray> legends;
    for (const char ch : QByteArray("CRYPTOGAMSW0123456789#")) {
        legends << QByteArray(1, ch) << QByteArray(1, ch);
    }
    const QList<QByteArray> utf8 = legends + QList<QByteArray>{" ",
                                                               " ",
                                                               "x",
                                                               "\n",
                                                               "\r",
                                                               "\r\n",
                                                               "\x7f",
                                                               "\xc3\xa9",
                                                               "\xe2\x82\xac",
                                                               "\xf0\x9f\x99\x82",
                                                               "\xe2\x80\xa9",
                                                               "\xef\xbb\xbf",
                                                               "\xe0\xa4\x85",
                                                               "\xed\x9f\xbf",
                                                               "\xf4\x8f\xbf\xbf"};
    const QList<QByteArray> cp1252 =
        legends +
        QList<QByteArray>{
            " ", " ", "x", "\n", "\r", "\r\n", "\x80", "\x81", "\xe9", "\xff", QByteArray(1, 0)};
    // Bytes that are not UTF-8, or not where they stand.
    const QList<QByteArray> broken = {
        "\xff", "\xc0\xaf", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf0\x80\x80\x80",
        "\x80", "\xc3 "};
    const int u = int(TextEncoding::Utf8);
    const int w = int(TextEncoding::Windows1252);

    KeySnapshot accented = defaultKey();
    accented.setColumn(3, QStringLiteral("\u00e9"));
    KeySnapshot longCell = defaultKey();
    longCell.setCell(14, QStringLiteral("a long cell"));
    KeySnapshot lineLegend = defaultKey();
    lineLegend.setRow(2, QStringLiteral("\n"));
    WyRandom rng(8);
    const KeySnapshot awkward = awkwardKey(rng);

    // Legends of printable ASCII are read straight from the bytes; the others go through the
    // text.
    QTest::newRow("utf-8, read straight") << defaultKey() << u << utf8 << true;
    QTest::newRow("utf-8, a cell longer than a slot") << longCell << u << utf8 << true;
    QTest::newRow("utf-8, an accented legend")
        << accented << u << (utf8 + QList<QByteArray>{"\xc3\xa9"}) << false;
    QTest::newRow("utf-8, a line break as a legend") << lineLegend << u << utf8 << false;
    QTest::newRow("utf-8, a key of every kind") << awkward << u << utf8 << false;
    QTest::newRow("utf-8, broken bytes") << defaultKey() << u << (utf8 + broken) << true;
    QTest::newRow("windows-1252, read straight") << defaultKey() << w << cp1252 << true;
    QTest::newRow("windows-1252, an accented legend")
        << accented << w << (cp1252 + QList<QByteArray>{"\xe9"}) << false;
}

void TestStream::bytesDecipherAsTheirText()
{
    QFETCH(KeySnapshot, key);
    QFETCH(int, encoding);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, suits);
    const auto enc = static_cast<TextEncoding>(encoding);
    // A key it does not suit is left to the text, but the bytes still come out the same.
    QCOMPARE(ByteDecoder::suits(key), suits);
    WyRandom rng(9);
    for (int round = 0; round < 40; ++round) {
        const QByteArray bytes = (round % 4 == 0 ? QByteArray("\xef\xbb\xbf") : QByteArray()) +
                                 randomBytes(rng, pieces, 1500);
        // What the text in between gives.
        TextDecoder textDecoder(enc);
        QString text;
        const bool valid =
            textDecoder.decode(bytes.constData(), bytes.size(), text) && textDecoder.finish();
        QByteArray expected;
        encodeText(decipher(text, key), enc, expected);

        TextDecoder input(enc);
        ByteDecoder decoder(key, enc);
        QByteArray out;
        bool good = true;
        const std::vector<qsizetype> cuts = round % 2 == 0 ? std::vector<qsizetype>{0, bytes.size()}
                                                           : randomCuts(rng, bytes.size());
        for (size_t i = 1; i < cuts.size() && good; ++i) {
            good = decoder.decipher(input, bytes.constData() + cuts[i - 1], cuts[i] - cuts[i - 1],
                                    out);
        }
        good = good && input.finish();
        QCOMPARE(good, valid);
        if (valid) {
            QCOMPARE(out, expected);
        } else {
            QCOMPARE(input.errorOffset(), textDecoder.errorOffset());
        }
    }
    // A cell that holds half of a pair of surrogates is left to the text.
    KeySnapshot half = key;
    half.setCell(0, QString(QChar(0xD83D)));
    QVERIFY(!ByteDecoder::suits(half));
}

void TestStream::everyPlaceInAWindowIsReadAlike_data()
{
    QTest::addColumn<QByteArray>("sequence");
    // The first and last characters of each range a lead allows its second byte, and the bytes
    // just past them; a CR, which the bytes read straight never hold.
    const QList<QByteArray> sequences = {"\xc2\x80",
                                         "\xdf\xbf",
                                         "\xe0\xa0\x80",
                                         "\xed\x9f\xbf",
                                         "\xef\xbf\xbf",
                                         "\xf0\x90\x80\x80",
                                         "\xf4\x8f\xbf\xbf",
                                         "\xc0\x80",
                                         "\xc1\xbf",
                                         "\xe0\x9f\xbf",
                                         "\xed\xa0\x80",
                                         "\xf0\x8f\xbf\xbf",
                                         "\xf4\x90\x80\x80",
                                         "\xf5\x80\x80\x80",
                                         "\xff",
                                         "\x80",
                                         "\xe2\x82z",
                                         "\r"};
    for (const QByteArray &sequence : sequences) {
        QTest::newRow(sequence.toHex(' ').constData()) << sequence;
    }
}

void TestStream::everyPlaceInAWindowIsReadAlike()
{
    // Each sequence at every place of the windows the bytes are read in, alone among ASCII and
    // after a character of four bytes: the bytes read straight give what the text gives, and
    // a fault is found at the same offset.
    QFETCH(QByteArray, sequence);
    const QByteArray filler = QByteArray("CR YPTO GAMSW 01 23456789#").repeated(12);
    for (const QByteArray &before : {QByteArray(), QByteArray("\xf0\x9f\x99\x82")}) {
        for (int at = 0; at < 200; ++at) {
            const QByteArray bytes = filler.left(at) + before + sequence + filler.mid(at);
            TextDecoder textDecoder(TextEncoding::Utf8);
            QString text;
            const bool valid =
                textDecoder.decode(bytes.constData(), bytes.size(), text) && textDecoder.finish();
            QByteArray expected;
            encodeText(decipher(text, defaultKey()), TextEncoding::Utf8, expected);

            TextDecoder input(TextEncoding::Utf8);
            ByteDecoder decoder(defaultKey(), TextEncoding::Utf8);
            QByteArray out;
            const bool good =
                decoder.decipher(input, bytes.constData(), bytes.size(), out) && input.finish();
            QCOMPARE(good, valid);
            if (valid) {
                QCOMPARE(out, expected);
            } else {
                QCOMPARE(input.errorOffset(), textDecoder.errorOffset());
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestStream)
#include "tst_stream.moc"
