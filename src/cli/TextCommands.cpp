// encipher and decipher: texts streamed through the panes' engine, block by block.

#include "cli/Cli.h"
#include "cli/Command.h"
#include "cli/KeySource.h"

#include "base/ByteText.h"
#include "base/Random.h"
#include "cipher/CaseForcing.h"
#include "cipher/Cipher.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <unistd.h>
#include <vector>

namespace Cli {

namespace {

constexpr qint64 kBlockSize = 1 << 16;

// The characters of a plaintext that stand in no cell of the key: the encoder writes the code
// before them again, or nothing, so they cannot come back.
class Unheld
{
public:
    explicit Unheld(const KeyGrid &key) : m_unheld(0x10000, 1)
    {
        // Only a cell of exactly one character matches.
        for (int n = 0; n < KeyGrid::kCells; ++n) {
            const QString text = key.cell(n);
            if (text.size() == 1) {
                m_unheld[text.at(0).unicode()] = 0;
            }
        }
    }

    void count(QStringView text)
    {
        const qsizetype size = text.size();
        const char16_t *const data = reinterpret_cast<const char16_t *>(text.utf16());
        const quint8 *const unheld = m_unheld.data();
        constexpr qsizetype kGroup = 16;
        qsizetype i = 0;
        while (i < size) {
            // Nearly every character is held: a group of them is passed with one test, and
            // only a group holding one that is not is walked.
            const qsizetype groupEnd = qMin(i + kGroup, size);
            if (groupEnd - i == kGroup) {
                unsigned any = 0;
                for (qsizetype k = 0; k < kGroup; ++k) {
                    any |= unheld[data[i + k]];
                }
                if (any == 0) {
                    i = groupEnd;
                    continue;
                }
            }
            for (; i < groupEnd; ++i) {
                const char16_t u = data[i];
                if (unheld[u] == 0) {
                    continue;
                }
                char32_t ch = u;
                if (QChar::isHighSurrogate(u) && i + 1 < size &&
                    QChar::isLowSurrogate(data[i + 1])) {
                    ch = QChar::surrogateToUcs4(u, data[i + 1]);
                    ++i;
                }
                ++m_total;
                // Line breaks and tabs, the usual ones, are counted without hashing.
                if (ch < kAscii) {
                    if (m_ascii[ch]++ == 0) {
                        m_order.push_back(ch);
                    }
                    continue;
                }
                auto it = m_counts.find(ch);
                if (it == m_counts.end()) {
                    m_order.push_back(ch);
                    it = m_counts.insert(ch, 0);
                }
                ++*it;
            }
        }
    }

    qint64 total() const { return m_total; }

    // "'\n' ×2, 'é' ×1": the most frequent first, then in the order they came; ten at most.
    QString summary() const
    {
        std::vector<char32_t> order = m_order;
        std::stable_sort(order.begin(), order.end(),
                         [&](char32_t a, char32_t b) { return countOf(a) > countOf(b); });
        constexpr size_t kShown = 10;
        QStringList parts;
        for (size_t i = 0; i < order.size() && i < kShown; ++i) {
            parts << QStringLiteral("'%1' \u00d7%2").arg(quoted(order[i])).arg(countOf(order[i]));
        }
        if (order.size() > kShown) {
            parts << QStringLiteral("and %1 more").arg(order.size() - kShown);
        }
        return parts.join(QStringLiteral(", "));
    }

private:
    static constexpr char32_t kAscii = 0x80;

    qint64 countOf(char32_t ch) const { return ch < kAscii ? m_ascii[ch] : m_counts.value(ch); }

    static QString quoted(char32_t ch)
    {
        switch (ch) {
        case U'\n':
            return QStringLiteral("\\n");
        case U'\r':
            return QStringLiteral("\\r");
        case U'\t':
            return QStringLiteral("\\t");
        case U'\'':
            return QStringLiteral("\\'");
        case U'\\':
            return QStringLiteral("\\\\");
        default:
            break;
        }
        if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) {
            return QStringLiteral("\\x%1").arg(uint(ch), 2, 16, QLatin1Char('0'));
        }
        // Alone between quotation marks: a combining mark is shown by its number.
        return visibleControls(QString::fromUcs4(&ch, 1));
    }

    // 1 for each UTF-16 unit no cell holds alone: a byte rather than a bit, one load to test.
    std::vector<quint8> m_unheld;
    qint64 m_ascii[kAscii] = {};
    QHash<char32_t, qint64> m_counts; // the others
    std::vector<char32_t> m_order;
    qint64 m_total = 0;
};

struct TextOptions {
    bool encipher = true;
    bool upper = false;
    bool lower = false;
    bool lines = false;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Turns decoded input into output text. By default the whole input is one text, as if pasted
// into a pane; with lines, each line is a text of its own and its line break is written after
// its result.
class TextPipe
{
public:
    TextPipe(const TextOptions &options, const KeyGrid &key, Random &random)
        : m_options(options), m_unheld(key),
          m_lineEnd(options.encoding == TextEncoding::Utf8 ? QStringLiteral("\n")
                                                           : QStringLiteral("\r\n"))
    {
        if (options.encipher) {
            m_encoder.emplace(key, random);
        } else {
            m_decoder.emplace(key);
        }
    }

    // Appends the output for the next piece of input text to `out`, which the caller empties.
    void feed(const QString &text, QString &out)
    {
        const bool forcing = m_options.upper || m_options.lower;
        // Case forcing comes before enciphering and after deciphering, as in the panes.
        const QString &plain = m_options.encipher && forcing
                                   ? forceCase(text, m_options.upper, m_options.lower)
                                   : text;
        if (!m_options.lines) {
            run(plain, out);
        } else {
            QStringView rest(plain);
            qsizetype at;
            while ((at = rest.indexOf(QLatin1Char('\n'))) >= 0) {
                run(rest.left(at), out);
                out += m_lineEnd;
                m_lineOpen = false;
                if (m_encoder) {
                    m_encoder->startText();
                } else {
                    m_decoder->startText();
                }
                rest = rest.mid(at + 1);
            }
            if (!rest.isEmpty()) {
                run(rest, out);
                m_lineOpen = true;
            }
        }
        if (!m_options.encipher && forcing) {
            out = forceCase(out, m_options.upper, m_options.lower);
        }
    }

    // The end of the input. Windows-1252 output is written like the output files: each text
    // followed by CR LF.
    void finish(QString &out)
    {
        if (m_options.encoding == TextEncoding::Windows1252 && (!m_options.lines || m_lineOpen)) {
            out += m_lineEnd;
        }
    }

    const Unheld &unheld() const { return m_unheld; }

private:
    void run(QStringView piece, QString &out)
    {
        if (m_encoder) {
            m_unheld.count(piece);
            m_encoder->encipher(piece, out);
        } else {
            m_decoder->decipher(piece, out);
        }
    }

    TextOptions m_options;
    Unheld m_unheld;
    QString m_lineEnd;
    std::optional<Encoder> m_encoder;
    std::optional<Decoder> m_decoder;
    bool m_lineOpen = false;
};

// Where the text goes: to a terminal with a key's control characters shown, not obeyed (files
// and pipes get the text exactly); held back under --strict until the whole input is known to
// be held by the key, except in a file, which is put in place only at the end anyway.
class TextSink
{
public:
    TextSink(Output &output, TextEncoding encoding, bool holdBack)
        : m_output(output), m_encoding(encoding), m_holdBack(holdBack),
          m_terminal(output.isTerminal())
    {}

    bool terminal() const { return m_terminal; }
    // A buffer for bytes ready to write().
    QByteArray &buffer() { return m_bytes; }

    bool write(const QByteArray &bytes)
    {
        if (m_output.write(bytes)) {
            if (!bytes.isEmpty()) {
                m_lineEnded = bytes.endsWith('\n');
            }
            return true;
        }
        reportFailedWrite(m_output);
        return false;
    }

    bool send(const QString &text)
    {
        m_bytes.clear();
        encodeText(m_terminal ? visibleControls(text, Layout::Kept) : text, m_encoding, m_bytes);
        if (m_holdBack) {
            m_heldBack += m_bytes;
            return true;
        }
        return write(m_bytes);
    }

    // What was held back, once the input is known to be sound.
    bool release() { return !m_holdBack || write(m_heldBack); }
    // On a terminal the prompt would follow the last line; files and pipes get the text as it is.
    bool endLine() { return m_lineEnded || !m_terminal || write("\n"); }
    // The exit code once a write has failed: a reader that has gone wants no more, and the
    // command ends quietly.
    int stopped() const { return m_output.brokenPipe() ? Success : Failure; }

private:
    Output &m_output;
    TextEncoding m_encoding;
    bool m_holdBack;
    bool m_terminal;
    bool m_lineEnded = true; // what has been written ends with a line break, or is empty
    QByteArray m_bytes;
    QByteArray m_heldBack;
};

// encipher and decipher: the input streamed through the engine with the key, block by block.
class TextCommand : public CommandBase
{
public:
    explicit TextCommand(bool encipher) { m_options.encipher = encipher; }

private:
    const QCommandLineOption m_key{QStringList{QStringLiteral("k"), QStringLiteral("key")},
                                   QStringLiteral("The key file (default: the built-in key)."),
                                   QStringLiteral("KEY.crk")};
    const QCommandLineOption m_output{QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                      QStringLiteral("Write to FILE instead of standard output."),
                                      QStringLiteral("FILE")};
    const QCommandLineOption m_seed{
        QStringLiteral("seed"),
        QStringLiteral("Seed the random generator with N, so the same input gives the same "
                       "ciphertext; for tests and scripts, since anyone who knows or guesses N "
                       "can repeat the run (default: the system's entropy)."),
        QStringLiteral("N")};
    const QCommandLineOption m_upper{QStringLiteral("upper"),
                                     QStringLiteral("Force the plaintext to upper case.")};
    const QCommandLineOption m_lower{QStringLiteral("lower"),
                                     QStringLiteral("Force the plaintext to lower case.")};
    const QCommandLineOption m_lines{
        QStringLiteral("lines"),
        QStringLiteral("Treat each line as a text of its own and keep the line breaks (default: "
                       "the whole input is one text).")};
    const QCommandLineOption m_quiet{
        QStringLiteral("quiet"),
        QStringLiteral("Say nothing about using the built-in key when -k is not given.")};
    const QCommandLineOption m_strict{
        QStringLiteral("strict"),
        QStringLiteral("When characters of the input stand in no cell, write nothing and exit "
                       "with 1 (by default they are named in a warning).")};
    const QCommandLineOption m_encoding{
        QStringLiteral("encoding"),
        QStringLiteral("utf-8 (default) or windows-1252, which reads and writes like the output "
                       "files, each text followed by CR LF."),
        QStringLiteral("utf-8|windows-1252"), QStringLiteral("utf-8")};
    const QCommandLineOption m_force{
        QStringLiteral("force"),
        QStringLiteral("Replace the output file even when it has no write permission.")};
    TextOptions m_options;
    quint64 m_seedValue = 0;

    Shape shape() const override
    {
        const bool encipher = m_options.encipher;
        Shape shape;
        shape.name = encipher ? QStringLiteral("encipher") : QStringLiteral("decipher");
        shape.description =
            encipher ? QStringLiteral("Enciphers a text as the Input pane does: each character "
                                      "becomes the two legend characters of a cell that holds it.")
                     : QStringLiteral("Deciphers a text as the Output pane does: each pair of "
                                      "legend characters becomes the text of its cell.");
        shape.synopsis = QStringLiteral("[options] [FILE]");
        // Only encipher draws and can find characters no cell holds.
        shape.options = {m_key, m_output, m_force};
        if (encipher) {
            shape.options.push_back(m_seed);
        }
        shape.options.insert(shape.options.end(), {m_upper, m_lower, m_lines, m_encoding, m_quiet});
        if (encipher) {
            shape.options.push_back(m_strict);
        }
        shape.arguments = Arguments::AtMostOne;
        shape.argumentName = QStringLiteral("FILE");
        shape.argumentDescription = QStringLiteral("The text to read (default: standard input).");
        shape.argumentSyntax = QStringLiteral("[FILE]");
        shape.argumentsError = QStringLiteral("one input file at most");
        shape.argumentsAmongOptions = true;
        shape.key = KeyFrom::Option;
        shape.input = true;
        shape.output = true;
        shape.openOutput = true;
        return shape;
    }

    std::optional<int> readOptions() override
    {
        m_options.upper = isSet(m_upper);
        m_options.lower = isSet(m_lower);
        m_options.lines = isSet(m_lines);
        if (m_options.upper && m_options.lower) {
            return usage(QStringLiteral("--upper and --lower cannot be combined"));
        }
        if (!parseTextEncoding(value(m_encoding), m_options.encoding)) {
            return usage(QStringLiteral("unknown encoding \"%1\"; use utf-8 or windows-1252")
                             .arg(value(m_encoding)));
        }
        if (const auto code = checkArguments()) {
            return code;
        }
        if (m_options.encipher) {
            if (const auto code = readSeed(m_seed, m_seedValue)) {
                return code;
            }
        }
        if (keyPath() == QLatin1String("-") && argument() == QLatin1String("-")) {
            return usage(QStringLiteral("standard input can give the key or the text, not both"));
        }
        return std::nullopt;
    }

    int invalid(const TextDecoder &decoder)
    {
        reportInvalidText(input().name(), m_options.encoding, decoder.errorOffset());
        return Failure;
    }

    // The whole input through the pipe, or from bytes to bytes by `direct`, into `sink`. The exit
    // code when it cannot go on.
    std::optional<int> stream(TextPipe &pipe, std::optional<ByteDecoder> &direct, TextSink &sink)
    {
        TextDecoder decoder(m_options.encoding);
        std::vector<char> block(static_cast<size_t>(kBlockSize));
        QString text;
        QString out;
        for (;;) {
            const qint64 n = input().read(block.data(), kBlockSize);
            if (n < 0) {
                report(input().name(), input().errorString());
                return Failure;
            }
            if (n == 0) {
                break;
            }
            bool sent = false;
            if (direct) {
                QByteArray &bytes = sink.buffer();
                bytes.resize(0);
                if (!direct->decipher(decoder, block.data(), n, bytes)) {
                    return invalid(decoder);
                }
                sent = sink.write(bytes);
            } else {
                text.resize(0);
                if (!decoder.decode(block.data(), n, text)) {
                    return invalid(decoder);
                }
                out.resize(0);
                pipe.feed(text, out);
                sent = sink.send(out);
            }
            if (!sent) {
                return sink.stopped();
            }
        }
        if (!decoder.finish()) {
            return invalid(decoder);
        }
        out.resize(0);
        pipe.finish(out);
        if (!sink.send(out)) {
            return sink.stopped();
        }
        return std::nullopt;
    }

    // Warns of the characters no cell holds; under --strict they end the command with nothing
    // written (the temporary file goes with the output).
    std::optional<int> warnUnheld(const Unheld &unheld) const
    {
        if (unheld.total() == 0) {
            return std::nullopt;
        }
        const bool one = unheld.total() == 1;
        report(QStringLiteral("warning: %1 %2 of the input %3 in no cell of the key and cannot be "
                              "deciphered: %4")
                   .arg(unheld.total())
                   .arg(one ? QStringLiteral("character") : QStringLiteral("characters"))
                   .arg(one ? QStringLiteral("stands") : QStringLiteral("stand"))
                   .arg(unheld.summary()));
        if (given(QStringLiteral("strict"))) {
            return Findings;
        }
        return std::nullopt;
    }

    int run() override
    {
        const bool encipher = m_options.encipher;
        TextSink sink(output(), m_options.encoding,
                      given(QStringLiteral("strict")) && !output().writesFile());
        WyRandom random(m_seedValue);
        TextPipe pipe(m_options, key(), random);
        // Deciphering the whole input as one text goes from bytes to bytes, without the text.
        std::optional<ByteDecoder> direct;
        if (!encipher && !m_options.upper && !m_options.lower && !m_options.lines &&
            !sink.terminal() && ByteDecoder::suits(key())) {
            direct.emplace(key(), m_options.encoding);
        }
        if (const auto code = stream(pipe, direct, sink)) {
            return *code;
        }
        if (const auto code = warnUnheld(pipe.unheld())) {
            return *code;
        }
        if (!sink.release()) {
            return sink.stopped();
        }
        if (!sink.endLine()) {
            return Failure;
        }
        if (!output().commit()) {
            report(output().name(), output().errorString());
            return Failure;
        }
        return Success;
    }
};

} // namespace

int encipherCommand(const QStringList &arguments)
{
    return TextCommand(true).execute(arguments);
}

int decipherCommand(const QStringList &arguments)
{
    return TextCommand(false).execute(arguments);
}

} // namespace Cli
