// quillmoor-cli: the cipher, the key files and the key tools on the command line, over the
// same core as the program's windows.

#include "cli/AnalysisCommands.h"
#include "cli/Cli.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <map>

namespace {

const char *const kOverview =
    "Commands:\n"
    "  encipher   encipher a text (FILE or standard input)\n"
    "  decipher   decipher a text (FILE or standard input)\n"
    "  keygen     make a random key file (Random Key Fill)\n"
    "  check      list the legend characters that repeat\n"
    "  diagnose   list the characters no cell holds, and count the spaces\n"
    "  show       print a key as a table, as json or as csv\n"
    "  import     write a key file from json or csv\n"
    "  analyze    count a ciphertext's symbols: multiplicity, coincidence, legends\n"
    "  solve      attack a ciphertext with no key, on the guess that it is English\n"
    "  strength   how much ciphertext a key withstands (N50, N90)\n"
    "\n"
    "'quillmoor-cli COMMAND --help' describes a command and its options.\n"
    "Exit status: 0 on success, 1 when check or diagnose finds something,\n"
    "2 for a usage, input or I/O error.\n";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmoor-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMOOR_VERSION));
    // A reader that closes the pipe ends the program through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);

    const std::map<QString, int (*)(const QStringList &)> commands = {
        {QStringLiteral("encipher"), Cli::encipherCommand},
        {QStringLiteral("decipher"), Cli::decipherCommand},
        {QStringLiteral("keygen"), Cli::keygenCommand},
        {QStringLiteral("check"), Cli::checkCommand},
        {QStringLiteral("diagnose"), Cli::diagnoseCommand},
        {QStringLiteral("show"), Cli::showCommand},
        {QStringLiteral("import"), Cli::importCommand},
        {QStringLiteral("analyze"), Cli::analyzeCommand},
        {QStringLiteral("solve"), Cli::solveCommand},
        {QStringLiteral("strength"), Cli::strengthCommand},
    };

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Enciphers and deciphers texts with a Quillmoor key (an 11 x 11 grid with "
                       "a column and a row legend), and makes, checks and converts key files."));
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("What to do."),
                                 QStringLiteral("COMMAND [options]"));
    const QStringList arguments = QCoreApplication::arguments();
    if (!parser.parse(arguments)) {
        Cli::report(parser.errorText() + QStringLiteral(" (see 'quillmoor-cli --help')"));
        return Cli::Failure;
    }
    if (parser.isSet(version)) {
        std::printf("quillmoor-cli %s\n", QUILLMOOR_VERSION);
        return Cli::Success;
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(help) || positional.isEmpty()) {
        QString text = parser.helpText();
        const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
        text.replace(0, lineEnd, QStringLiteral("Usage: quillmoor-cli COMMAND [options]"));
        const QByteArray bytes = text.toUtf8() + '\n' + kOverview;
        std::FILE *stream = parser.isSet(help) ? stdout : stderr;
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
        return parser.isSet(help) ? Cli::Success : Cli::Failure;
    }
    const auto command = commands.find(positional.first());
    if (command == commands.end()) {
        Cli::report(QStringLiteral("unknown command \"%1\" (see 'quillmoor-cli --help')")
                        .arg(positional.first()));
        return Cli::Failure;
    }
    // The command's parser sees the program name, then the command's own arguments.
    return command->second(QStringList{arguments.first()} + positional.mid(1));
}
