// completion: shell completion scripts made from the command table and each command's own
// options, so that they never fall behind the program.

#include "cli/Cli.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <vector>

namespace Cli {

namespace {

struct OptionSpec {
    QString shortName; // without the dash; may be empty
    QString longName;  // without the dashes
    bool takesValue = false;
    QString description;
};

struct CommandSpec {
    QString name;
    QString summary;
    std::vector<OptionSpec> options;
};

// The options a command's --help lists, read from the same parser that parses them.
std::vector<OptionSpec> optionsOf(const Command &command)
{
    QByteArray help;
    captureOutput(&help);
    command.run({QStringLiteral("quillmoor-cli"), QStringLiteral("--help")});
    captureOutput(nullptr);
    static const QRegularExpression line(
        QStringLiteral("^  (?:-(\\w), )?--([\\w-]+)( <[^>]+>)?\\s+(.*)$"));
    std::vector<OptionSpec> options;
    bool inOption = false;
    for (const QString &text : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) {
            options.push_back(
                {match.captured(1), match.captured(2), match.hasCaptured(3), match.captured(4)});
            inOption = true;
        } else if (inOption && text.startsWith(QLatin1String("   ")) && !text.trimmed().isEmpty()) {
            // The help wraps a long description onto indented lines: the shells get it whole.
            options.back().description += QLatin1Char(' ') + text.trimmed();
        } else {
            inOption = false;
        }
    }
    return options;
}

std::vector<CommandSpec> commandSpecs()
{
    std::vector<CommandSpec> specs;
    for (const Command &command : commands()) {
        specs.push_back({QString::fromLatin1(command.name), QString::fromUtf8(command.summary),
                         optionsOf(command)});
    }
    return specs;
}

// `text` in single quotes for bash and zsh.
QString shellQuoted(QString text)
{
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString bashScript(const std::vector<CommandSpec> &specs)
{
    QStringList names;
    QString cases;
    for (const CommandSpec &spec : specs) {
        names << spec.name;
        QStringList words;
        QStringList values;
        for (const OptionSpec &option : spec.options) {
            QStringList forms{QStringLiteral("--") + option.longName};
            if (!option.shortName.isEmpty()) {
                forms << QStringLiteral("-") + option.shortName;
            }
            words << forms;
            if (option.takesValue) {
                values << forms;
            }
        }
        cases += QStringLiteral("    %1)\n        words=%2\n        values=%3\n        ;;\n")
                     .arg(spec.name, shellQuoted(words.join(QLatin1Char(' '))),
                          shellQuoted(values.join(QLatin1Char(' '))));
    }
    return QStringLiteral(
               "# bash completion for quillmoor-cli (made by 'quillmoor-cli completion bash')\n"
               "_quillmoor_cli()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    local words values\n"
               "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
               "        COMPREPLY=($(compgen -W '%1 --help --version' -- \"$cur\"))\n"
               "        return\n"
               "    fi\n"
               "    case ${COMP_WORDS[1]} in\n"
               "%2"
               "    *)\n"
               "        return\n"
               "        ;;\n"
               "    esac\n"
               "    if [[ \" $values \" == *\" $prev \"* ]]; then\n"
               "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    elif [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
               "    else\n"
               "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    fi\n"
               "}\n"
               "complete -o filenames -F _quillmoor_cli quillmoor-cli\n")
        .arg(names.join(QLatin1Char(' ')), cases);
}

// A description inside zsh's brackets: no brackets of its own.
QString zshDescription(QString text)
{
    text.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return text;
}

QString zshScript(const std::vector<CommandSpec> &specs)
{
    QString list;
    QString cases;
    for (const CommandSpec &spec : specs) {
        list += QStringLiteral("        %1\n")
                    .arg(shellQuoted(spec.name + QLatin1Char(':') + spec.summary));
        cases += QStringLiteral("    %1)\n        _arguments -s").arg(spec.name);
        for (const OptionSpec &option : spec.options) {
            const QString tail = QLatin1Char('[') + zshDescription(option.description) +
                                 QLatin1Char(']') +
                                 (option.takesValue ? QStringLiteral(":value:_files") : QString());
            cases += QStringLiteral(" \\\n            ") +
                     shellQuoted(QStringLiteral("--") + option.longName + tail);
            if (!option.shortName.isEmpty()) {
                cases += QStringLiteral(" \\\n            ") +
                         shellQuoted(QStringLiteral("-") + option.shortName + tail);
            }
        }
        cases += QStringLiteral(" \\\n            '*:file:_files'\n        ;;\n");
    }
    return QStringLiteral("#compdef quillmoor-cli\n"
                          "# zsh completion for quillmoor-cli (made by 'quillmoor-cli completion "
                          "zsh')\n"
                          "_quillmoor_cli() {\n"
                          "    local -a commands\n"
                          "    commands=(\n"
                          "%1"
                          "    )\n"
                          "    if (( CURRENT == 2 )); then\n"
                          "        _describe -t commands command commands\n"
                          "        return\n"
                          "    fi\n"
                          "    local command=$words[2]\n"
                          "    shift words\n"
                          "    (( CURRENT-- ))\n"
                          "    case $command in\n"
                          "%2"
                          "    esac\n"
                          "}\n"
                          "_quillmoor_cli \"$@\"\n")
        .arg(list, cases);
}

// `text` in single quotes for fish, where a backslash escapes too.
QString fishQuoted(QString text)
{
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString fishScript(const std::vector<CommandSpec> &specs)
{
    QString out = QStringLiteral(
        "# fish completion for quillmoor-cli (made by 'quillmoor-cli completion fish')\n"
        "complete -c quillmoor-cli -f\n"
        "complete -c quillmoor-cli -n __fish_use_subcommand -s h -l help -d 'Shows this help.'\n"
        "complete -c quillmoor-cli -n __fish_use_subcommand -s v -l version -d 'Shows the "
        "version.'\n");
    for (const CommandSpec &spec : specs) {
        out += QStringLiteral("complete -c quillmoor-cli -n __fish_use_subcommand -a %1 -d %2\n")
                   .arg(spec.name, fishQuoted(spec.summary));
        const QString when = fishQuoted(QStringLiteral("__fish_seen_subcommand_from ") + spec.name);
        out += QStringLiteral("complete -c quillmoor-cli -n %1 -F\n").arg(when);
        for (const OptionSpec &option : spec.options) {
            out += QStringLiteral("complete -c quillmoor-cli -n %1").arg(when);
            if (!option.shortName.isEmpty()) {
                out += QStringLiteral(" -s ") + option.shortName;
            }
            out += QStringLiteral(" -l ") + option.longName;
            if (option.takesValue) {
                out += QStringLiteral(" -r -F");
            }
            out += QStringLiteral(" -d ") + fishQuoted(option.description) + QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace

int completionCommand(const QStringList &arguments)
{
    const QString command = QStringLiteral("completion");
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Prints a completion script for bash, zsh or fish that completes the "
                       "commands, their options and file names. The install puts each where its "
                       "shell looks; to try one: source <(quillmoor-cli completion bash)."));
    parser.addPositionalArgument(QStringLiteral("SHELL"), QStringLiteral("bash, zsh or fish."));
    if (const auto code = parseCommand(parser, command, QStringLiteral("SHELL"), arguments)) {
        return *code;
    }
    const QStringList shells = parser.positionalArguments();
    if (shells.size() != 1) {
        return usageError(command, QStringLiteral("name one shell: bash, zsh or fish"));
    }
    const QString shell = shells.first();
    if (shell == QLatin1String("bash")) {
        printOut(bashScript(commandSpecs()));
    } else if (shell == QLatin1String("zsh")) {
        printOut(zshScript(commandSpecs()));
    } else if (shell == QLatin1String("fish")) {
        printOut(fishScript(commandSpecs()));
    } else {
        return usageError(command,
                          QStringLiteral("unknown shell \"%1\"; use bash, zsh or fish").arg(shell));
    }
    return Success;
}

} // namespace Cli
