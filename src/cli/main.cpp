// quillmoor-cli: the cipher, the key files and the key tools on the command line, over the
// same core as the program's windows.

#include "cli/AnalysisCommands.h"
#include "cli/Cli.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace Cli {

// The commands in the order the overview lists them.
const std::vector<Command> &commands()
{
    static const std::vector<Command> table = {
        {"encipher", "encipher a text (FILE or standard input)", encipherCommand},
        {"decipher", "decipher a text (FILE or standard input)", decipherCommand},
        {"keygen", "make a random key file (Random Key Fill)", keygenCommand},
        {"check", "list what keeps a key from deciphering: repeated or broken legends",
         checkCommand},
        {"diagnose", "list the characters no cell holds, and count the spaces", diagnoseCommand},
        {"show", "print a key as a table, as json or as csv", showCommand},
        {"import", "write a key file from json or csv", importCommand},
        {"analyze", "count a ciphertext's symbols: multiplicity, coincidence, legends",
         analyzeCommand},
        {"solve", "attack a ciphertext with no key, on the guess that it is English", solveCommand},
        {"strength", "how much ciphertext a key withstands (N50, N90)", strengthCommand},
        {"completion", "print a completion script for bash, zsh or fish", completionCommand},
    };
    return table;
}

} // namespace Cli

namespace {

QString overview()
{
    qsizetype width = 0;
    for (const Cli::Command &command : Cli::commands()) {
        width = qMax(width, qsizetype(qstrlen(command.name)));
    }
    QString text = QStringLiteral("Commands:\n");
    for (const Cli::Command &command : Cli::commands()) {
        text += QStringLiteral("  ") + QString::fromLatin1(command.name).leftJustified(width + 3) +
                QString::fromUtf8(command.summary) + QLatin1Char('\n');
    }
    return text +
           QStringLiteral("\n"
                          "'quillmoor-cli COMMAND --help' describes a command and its options.\n"
                          "Exit status: 0 on success, 1 when check, diagnose or encipher\n"
                          "--strict finds something, 2 for a usage, input or I/O error, and\n"
                          "129, 130 or 143 after SIGHUP, SIGINT or SIGTERM.\n");
}

// A standard stream the caller closed keeps its number, held by a descriptor that refuses the
// stream's use: otherwise the next file or event descriptor opened would take it, and the program
// would read or write that instead and blame the stream for the wrong reason.
void holdClosedStreams()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            (void)::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        }
    }
}

// The program's usage and the overview of the commands.
QString programHelp(const QCommandLineParser &parser)
{
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    text.replace(0, lineEnd, QStringLiteral("Usage: quillmoor-cli COMMAND [options]"));
    return text + QLatin1Char('\n') + overview();
}

} // namespace

int main(int argc, char *argv[])
{
    holdClosedStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmoor-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMOOR_VERSION));
    // A reader that closes the pipe ends the program through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Cli::installSignalHandlers();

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
    // Taken from argv as given: Qt's own list goes through UTF-8 and back, which changes a file
    // name that is not UTF-8 into another.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << Cli::argumentText(argv[i]);
    }
    if (!parser.parse(arguments)) {
        Cli::report(parser.errorText() + QStringLiteral(" (see 'quillmoor-cli --help')"));
        return Cli::Failure;
    }
    if (parser.isSet(version)) {
        Cli::printOut(QStringLiteral("quillmoor-cli " QUILLMOOR_VERSION "\n"));
        return Cli::finish(Cli::Success);
    }
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(help) || positional.isEmpty()) {
        const QString text = programHelp(parser);
        if (!parser.isSet(help)) {
            Cli::writeError(text.toUtf8());
            return Cli::Failure;
        }
        Cli::printOut(text);
        return Cli::finish(Cli::Success);
    }
    const auto &table = Cli::commands();
    const auto command = std::find_if(table.begin(), table.end(), [&](const Cli::Command &entry) {
        return positional.first() == QLatin1String(entry.name);
    });
    if (command == table.end()) {
        Cli::report(QStringLiteral("unknown command \"%1\" (see 'quillmoor-cli --help')")
                        .arg(positional.first()));
        return Cli::Failure;
    }
    // The command's parser sees the program name, then the command's own arguments.
    return Cli::finish(command->run(QStringList{arguments.first()} + positional.mid(1)));
}
