// encipher and decipher: texts streamed through the panes' engine, block by block.

#include "cli/Cli.h"
#include "cli/KeySource.h"

#include "base/ByteText.h"
#include "base/Random.h"
#include "cipher/Cipher.h"

#include <QCommandLineParser>

#include <optional>
#include <vector>

namespace Cli {

namespace {

constexpr qint64 kBlockSize = 1 << 16;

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
        : m_options(options),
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

private:
    void run(QStringView piece, QString &out)
    {
        if (m_encoder) {
            m_encoder->encipher(piece, out);
        } else {
            m_decoder->decipher(piece, out);
        }
    }

    TextOptions m_options;
    QString m_lineEnd;
    std::optional<Encoder> m_encoder;
    std::optional<Decoder> m_decoder;
    bool m_lineOpen = false;
};

QString encodingName(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf8 ? QStringLiteral("UTF-8")
                                          : QStringLiteral("Windows-1252");
}

int textCommand(bool encipher, const QStringList &arguments)
{
    const QString command = encipher ? QStringLiteral("encipher") : QStringLiteral("decipher");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        encipher ? QStringLiteral("Enciphers a text as the Input pane does: each character "
                                  "becomes the two legend characters of a cell that holds it.")
                 : QStringLiteral("Deciphers a text as the Output pane does: each pair of legend "
                                  "characters becomes the text of its cell."));
    const QCommandLineOption keyOption(QStringList{QStringLiteral("k"), QStringLiteral("key")},
                                       QStringLiteral("The key file (default: the built-in key)."),
                                       QStringLiteral("KEY.crk"));
    const QCommandLineOption outputOption(
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Write to FILE instead of standard output."), QStringLiteral("FILE"));
    const QCommandLineOption seedOption(
        QStringLiteral("seed"),
        QStringLiteral("Seed the random generator with N, so the same input gives the same "
                       "ciphertext; for tests and scripts, since anyone who knows or guesses N "
                       "can repeat the run (default: the system's entropy)."),
        QStringLiteral("N"));
    const QCommandLineOption upperOption(QStringLiteral("upper"),
                                         QStringLiteral("Force the plaintext to upper case."));
    const QCommandLineOption lowerOption(QStringLiteral("lower"),
                                         QStringLiteral("Force the plaintext to lower case."));
    const QCommandLineOption linesOption(
        QStringLiteral("lines"),
        QStringLiteral("Treat each line as a text of its own and keep the line breaks (default: "
                       "the whole input is one text)."));
    const QCommandLineOption encodingOption(
        QStringLiteral("encoding"),
        QStringLiteral("utf-8 (default) or windows-1252, which reads and writes like the output "
                       "files, each text followed by CR LF."),
        QStringLiteral("NAME"), QStringLiteral("utf-8"));
    parser.addOption(keyOption);
    parser.addOption(outputOption);
    if (encipher) {
        parser.addOption(seedOption);
    }
    parser.addOption(upperOption);
    parser.addOption(lowerOption);
    parser.addOption(linesOption);
    parser.addOption(encodingOption);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("The text to read (default: standard input)."),
                                 QStringLiteral("[FILE]"));
    if (const auto code =
            parseCommand(parser, command, QStringLiteral("[options] [FILE]"), arguments)) {
        return *code;
    }

    TextOptions options;
    options.encipher = encipher;
    options.upper = parser.isSet(upperOption);
    options.lower = parser.isSet(lowerOption);
    options.lines = parser.isSet(linesOption);
    if (options.upper && options.lower) {
        return usageError(command, QStringLiteral("--upper and --lower cannot be combined"));
    }
    if (!parseTextEncoding(parser.value(encodingOption), options.encoding)) {
        return usageError(command, QStringLiteral("unknown encoding \"%1\"; use utf-8 or "
                                                  "windows-1252")
                                       .arg(parser.value(encodingOption)));
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        return usageError(command, QStringLiteral("one input file at most"));
    }
    // Only encipher draws; decipher has no --seed.
    quint64 seed = 0;
    if (encipher) {
        if (const auto code = parseSeed(parser, seedOption, command, seed)) {
            return *code;
        }
    }

    KeySnapshot key;
    if (!loadKey(parser.isSet(keyOption) ? parser.value(keyOption) : QString(), key)) {
        return Failure;
    }
    Input input(files.isEmpty() ? QString() : files.first());
    if (!input.open()) {
        report(input.name(), input.errorString());
        return Failure;
    }
    Output output(parser.value(outputOption));
    if (!output.open()) {
        report(output.name(), output.errorString());
        return Failure;
    }

    WyRandom random(seed);
    TextPipe pipe(options, key, random);
    TextDecoder decoder(options.encoding);
    std::vector<char> block(static_cast<size_t>(kBlockSize));
    QString text;
    QString out;
    QByteArray bytes;
    auto send = [&]() {
        bytes.clear();
        encodeText(out, options.encoding, bytes);
        if (output.write(bytes)) {
            return true;
        }
        if (!output.brokenPipe()) {
            report(output.name(), output.errorString());
        }
        return false;
    };
    auto invalid = [&]() {
        report(input.name(), QStringLiteral("not valid %1 at byte offset %2")
                                 .arg(encodingName(options.encoding))
                                 .arg(decoder.errorOffset()));
        return Failure;
    };
    for (;;) {
        const qint64 n = input.read(block.data(), kBlockSize);
        if (n < 0) {
            report(input.name(), input.errorString());
            return Failure;
        }
        if (n == 0) {
            break;
        }
        text.resize(0);
        if (!decoder.decode(block.data(), n, text)) {
            return invalid();
        }
        out.resize(0);
        pipe.feed(text, out);
        if (!send()) {
            // A reader that has gone wants no more: end quietly.
            return output.brokenPipe() ? Success : Failure;
        }
    }
    if (!decoder.finish()) {
        return invalid();
    }
    out.resize(0);
    pipe.finish(out);
    if (!send()) {
        return output.brokenPipe() ? Success : Failure;
    }
    if (!output.commit()) {
        report(output.name(), output.errorString());
        return Failure;
    }
    return Success;
}

} // namespace

int encipherCommand(const QStringList &arguments)
{
    return textCommand(true, arguments);
}

int decipherCommand(const QStringList &arguments)
{
    return textCommand(false, arguments);
}

} // namespace Cli
