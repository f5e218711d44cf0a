// completion: shell completion scripts made from the command table and each command's own
// options, so that they never fall behind the program.

#include "cli/Cli.h"
#include "cli/Command.h"

#include <QRegularExpression>

#include <vector>

namespace Cli {

namespace {

// A value the help names as "a|b|c" is one of those words; one it names FILE or *.crk is a
// file; any other (N, S) is neither, and nothing is offered for it.
QStringList choicesOf(const QString &valueName)
{
    // An empty list is how the callers learn that there is nothing to choose from. "a|b" gives two
    // words, while a name without a bar, such as "FILE", gives none rather than a list of one.
    return valueName.contains(QLatin1Char('|')) ? valueName.split(QLatin1Char('|')) : QStringList();
}

// The match is exact in case, and it also covers names such as "key.crk". A name with bars that
// ended in ".crk" would pass here and in choicesOf() too; the three scripts settle that by looking
// at the choices first.
bool namesFile(const QString &valueName)
{
    return valueName == QLatin1String("FILE") || valueName.endsWith(QLatin1String(".crk"));
}

// One option as the help prints it. The texts are kept raw, and each script quotes them by its own
// shell's rules. specOf() fills the fields by position, so their order has to match the order of
// the groups in its pattern.
struct OptionSpec {
    QString shortName; // without the dash; may be empty
    QString longName;  // without the dashes
    QString valueName; // as the help shows it between < and >; empty for an option without one
    QString description;

    // This is the widest of the three tests: an option with choices or a file takes a value as
    // well. Code that treats the kinds differently has to ask for choices first, then for a file,
    // and for a plain value last.
    bool takesValue() const { return !valueName.isEmpty(); }
    QStringList choices() const { return choicesOf(valueName); }
    bool takesFile() const { return namesFile(valueName); }
    // The option as typed: the long form, then the short one.
    QStringList forms() const
    {
        QStringList forms{QStringLiteral("--") + longName};
        // Without this test an option that has no short name would add a lone "-" to the words
        // offered.
        if (!shortName.isEmpty()) {
            forms << QStringLiteral("-") + shortName;
        }
        return forms;
    }
};

struct CommandSpec {
    QString name;
    QString summary;
    std::vector<OptionSpec> options;
    // The words the arguments are chosen from (completion's shells); empty when they are files.
    QStringList positionalChoices;
};

// The options and arguments a command's --help lists, read from the same parser that parses
// them.
CommandSpec specOf(const Command &command)
{
    // The last two members start empty: the options are filled below, and the positional choices
    // are left to commandSpecs().
    CommandSpec spec{QString::fromLatin1(command.name), QString::fromUtf8(command.summary), {}, {}};
    QByteArray help;
    // The capture has to surround the run: the help goes into the buffer instead of to the user,
    // and the call with nullptr ends the capture before the text is read.
    captureOutput(&help);
    command.run({QStringLiteral("quillmoor-cli"), QStringLiteral("--help")});
    captureOutput(nullptr);
    // For "  -o, --output <FILE>  Where to write." the groups are "o", "output", "FILE" and "Where
    // to write.". A missing short name or value gives an empty group, which is what takesValue()
    // and forms() test for. Exactly two spaces may stand before the dash, so a more deeply
    // indented continuation line doesn't match. The pattern is static so that it is compiled once
    // for all commands.
    static const QRegularExpression line(
        QStringLiteral("^  (?:-(\\w), )?--([\\w-]+)(?: <([^>]+)>)?\\s+(.*)$"));
    std::vector<OptionSpec> &options = spec.options;
    // True while the lines still belong to the option read last. It is set only after a
    // push_back(), so options.back() below has an element to extend.
    bool inOption = false;
    for (const QString &text : QString::fromUtf8(help).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch()) {
            options.push_back(
                {match.captured(1), match.captured(2), match.captured(3), match.captured(4)});
            inOption = true;
        } else if (inOption && text.startsWith(QLatin1String("   ")) && !text.trimmed().isEmpty()) {
            // The help wraps a long description onto indented lines: the shells get it whole.
            options.back().description += QLatin1Char(' ') + text.trimmed();
        } else {
            // A blank line or a heading ends the description. Otherwise indented text from a later
            // section, such as that of the arguments, would be joined to the last option.
            inOption = false;
        }
    }
    return spec;
}

// The shells completionCommand() has a script for, which it offers as its argument.
const QStringList &shells()
{
    // run() compares its argument with these same words, and shape() names them in its texts. A
    // new shell needs an entry here, a branch there and the texts brought up to date.
    static const QStringList names{QStringLiteral("bash"), QStringLiteral("zsh"),
                                   QStringLiteral("fish")};
    return names;
}

// Runs the help of each command in the table once and keeps the table's order, which is then the
// order of the commands in the scripts.
std::vector<CommandSpec> commandSpecs()
{
    std::vector<CommandSpec> specs;
    for (const Command &command : commands()) {
        specs.push_back(specOf(command));
        // Qt's help wraps an argument's name at the width of the options' names, so the shells
        // come from their list rather than from the help.
        if (command.run == &completionCommand) {
            // The command is recognised by its function, not by its name, so renaming it in the
            // table doesn't lose the choices. back() is the spec pushed just above.
            specs.back().positionalChoices = shells();
        }
    }
    return specs;
}

// `text` in single quotes for bash and zsh.
QString shellQuoted(QString text)
{
    // Nothing can be escaped inside single quotes, so the string is closed, an escaped quote added
    // and the string opened again: don't becomes 'don'\''t'.
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The case of bash's script for one command: its options, those that take a value or a file,
// and the words a value or an argument is chosen from.
QString bashCase(const CommandSpec &spec)
{
    // The lists overlap on purpose. An option that takes a FILE puts its forms into all three, one
    // with a plain number into words and values, and a switch into words alone. The script's tests
    // depend on this and go from the narrowest list to the widest.
    QStringList words;
    QStringList values;
    QStringList files;
    QString choices;
    for (const OptionSpec &option : spec.options) {
        words << option.forms();
        if (option.takesValue()) {
            values << option.forms();
        }
        if (option.takesFile()) {
            files << option.forms();
        }
        // An option --format, -f with the value json|csv gives the branch: --format|-f)
        // choices='json csv' ;;. The bar between the forms is the shell's own "or" in a case
        // pattern.
        if (!option.choices().isEmpty()) {
            choices += QStringLiteral("        %1) choices=%2 ;;\n")
                           .arg(option.forms().join(QLatin1Char('|')),
                                shellQuoted(option.choices().join(QLatin1Char(' '))));
        }
    }
    // All five texts go into one arg() call, which fills the places in a single pass. With chained
    // calls, a "%1" inside a text already put in would be taken for a place to fill. An empty list
    // becomes '', a valid empty assignment.
    QString out = QStringLiteral("    %1)\n        words=%2\n        values=%3\n        files=%4\n"
                                 "        positional=%5\n")
                      .arg(spec.name, shellQuoted(words.join(QLatin1Char(' '))),
                           shellQuoted(values.join(QLatin1Char(' '))),
                           shellQuoted(files.join(QLatin1Char(' '))),
                           shellQuoted(spec.positionalChoices.join(QLatin1Char(' '))));
    // The inner case sets choices only when the word before the cursor is one of these options.
    // For other words it keeps the empty value the script gives it at the start.
    if (!choices.isEmpty()) {
        out += QStringLiteral("        case $prev in\n%1        esac\n").arg(choices);
    }
    return out + QStringLiteral("        ;;\n");
}

// The script first completes the command's name, then lets the command's case set the lists. After
// that the order of the tests matters: choices, files, values, a dash, positional words, and file
// names for the rest. Files come before values because a FILE option is in both lists, and the
// values branch offers nothing. The spaces around the lists and around $prev make whole words
// match, so -o isn't found within --output.
QString bashScript(const std::vector<CommandSpec> &specs)
{
    QStringList names;
    QString cases;
    for (const CommandSpec &spec : specs) {
        names << spec.name;
        cases += bashCase(spec);
    }
    // A percent sign followed by a digit in this text is a place for arg() to fill, so the shell
    // code itself must not contain one.
    return QStringLiteral(
               "# bash completion for quillmoor-cli (made by 'quillmoor-cli completion bash')\n"
               "\n"
               "# The file names that begin with the word being typed, one to an entry, marked\n"
               "# as file names so that readline quotes their spaces. The word is matched as the\n"
               "# name it stands for: without its opening quotation mark or its backslashes.\n"
               "_quillmoor_cli_files()\n"
               "{\n"
               "    local word=$1 name='' i\n"
               "    if [[ $word == [\\\"\\']* ]]; then\n"
               "        name=${word:1}\n"
               "    else\n"
               "        for ((i = 0; i < ${#word}; i++)); do\n"
               "            [[ ${word:i:1} == \\\\ ]] && ((++i))\n"
               "            name+=${word:i:1}\n"
               "        done\n"
               "    fi\n"
               "    compopt -o filenames 2>/dev/null\n"
               "    mapfile -t COMPREPLY < <(compgen -f -- \"$name\")\n"
               "}\n"
               "\n"
               "_quillmoor_cli()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    local words values files positional choices=''\n"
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
               "    if [[ -n $choices ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$choices\" -- \"$cur\"))\n"
               "    elif [[ \" $files \" == *\" $prev \"* ]]; then\n"
               "        _quillmoor_cli_files \"$cur\"\n"
               "    elif [[ \" $values \" == *\" $prev \"* ]]; then\n"
               "        COMPREPLY=()\n"
               "    elif [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
               "    elif [[ -n $positional ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$positional\" -- \"$cur\"))\n"
               "    else\n"
               "        _quillmoor_cli_files \"$cur\"\n"
               "    fi\n"
               "}\n"
               "complete -F _quillmoor_cli quillmoor-cli\n")
        .arg(names.join(QLatin1Char(' ')), cases);
}

// A description inside zsh's brackets: no brackets of its own.
QString zshDescription(QString text)
{
    // A closing bracket in the text would end the description early and leave the rest to be read
    // as part of the option's definition. "[default]" becomes "(default)".
    text.replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'));
    return text;
}

QString zshScript(const std::vector<CommandSpec> &specs)
{
    QString list;
    QString cases;
    for (const CommandSpec &spec : specs) {
        // _describe reads each entry as a name, a colon and a description. The two are joined
        // before quoting, so an apostrophe in the summary is escaped with the rest.
        list += QStringLiteral("        %1\n")
                    .arg(shellQuoted(spec.name + QLatin1Char(':') + spec.summary));
        cases += QStringLiteral("    %1)\n        _arguments -s").arg(spec.name);
        for (const OptionSpec &option : spec.options) {
            QString value;
            // Goes from the narrowest kind to the widest, since an option with choices or a file
            // also answers true to takesValue(). A switch leaves value empty, which tells
            // _arguments that no value follows.
            if (!option.choices().isEmpty()) {
                value = QStringLiteral(":%1:(%2)")
                            .arg(option.longName, option.choices().join(QLatin1Char(' ')));
            } else if (option.takesFile()) {
                value = QStringLiteral(":file:_files");
            } else if (option.takesValue()) {
                // A number: nothing to offer but its name.
                value = QStringLiteral(":%1: ").arg(option.valueName);
            }
            // Both forms share this tail, for example [Where to write.]:file:_files, so the long
            // and the short option show the same text and complete the same value.
            const QString tail =
                QLatin1Char('[') + zshDescription(option.description) + QLatin1Char(']') + value;
            // The backslash and line break come before each entry, not after it, so the last one
            // leaves no open continuation whatever the number of options.
            cases += QStringLiteral(" \\\n            ") +
                     shellQuoted(QStringLiteral("--") + option.longName + tail);
            if (!option.shortName.isEmpty()) {
                cases += QStringLiteral(" \\\n            ") +
                         shellQuoted(QStringLiteral("-") + option.shortName + tail);
            }
        }
        // '*:' accepts file names in any number of places, while '1:' offers the choices for the
        // first argument alone. Either one closes the _arguments call and the case.
        cases += spec.positionalChoices.isEmpty()
                     ? QStringLiteral(" \\\n            '*:file:_files'\n        ;;\n")
                     : QStringLiteral(" \\\n            '1:%1:(%2)'\n        ;;\n")
                           .arg(spec.name, spec.positionalChoices.join(QLatin1Char(' ')));
    }
    // The command is read from $words[2] before the shift. The shift then makes the command the
    // first word, as _arguments expects, and CURRENT drops by one to stay on the same word: for
    // "quillmoor-cli completion b" it goes from 3 to 2.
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
    // Backslashes go first. In the other order, the backslash put before a quote would itself be
    // doubled, and the quote would end the string: it's has to become it\'s, not it\\'s.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString fishScript(const std::vector<CommandSpec> &specs)
{
    // The first -f turns file names off for the whole program. The lines for single commands and
    // options turn them on again with -F where a file fits.
    QString out = QStringLiteral(
        "# fish completion for quillmoor-cli (made by 'quillmoor-cli completion fish')\n"
        "complete -c quillmoor-cli -f\n"
        "complete -c quillmoor-cli -n __fish_use_subcommand -s h -l help -d 'Shows this help.'\n"
        "complete -c quillmoor-cli -n __fish_use_subcommand -s v -l version -d 'Shows the "
        "version.'\n");
    for (const CommandSpec &spec : specs) {
        out += QStringLiteral("complete -c quillmoor-cli -n __fish_use_subcommand -a %1 -d %2\n")
                   .arg(spec.name, fishQuoted(spec.summary));
        // The condition is two words, the function and the command, but -n takes one argument, so
        // they are quoted together.
        const QString when = fishQuoted(QStringLiteral("__fish_seen_subcommand_from ") + spec.name);
        if (spec.positionalChoices.isEmpty()) {
            out += QStringLiteral("complete -c quillmoor-cli -n %1 -F\n").arg(when);
        } else {
            out += QStringLiteral("complete -c quillmoor-cli -n %1 -x -a %2\n")
                       .arg(when, fishQuoted(spec.positionalChoices.join(QLatin1Char(' '))));
        }
        for (const OptionSpec &option : spec.options) {
            // Each option carries its command's condition, so commands that share an option name
            // can still have their own description and values for it.
            out += QStringLiteral("complete -c quillmoor-cli -n %1").arg(when);
            if (!option.shortName.isEmpty()) {
                out += QStringLiteral(" -s ") + option.shortName;
            }
            out += QStringLiteral(" -l ") + option.longName;
            // -x asks for a value and offers no files, so the words after -a are the whole choice.
            if (!option.choices().isEmpty()) {
                out +=
                    QStringLiteral(" -x -a ") + fishQuoted(option.choices().join(QLatin1Char(' ')));
            } else if (option.takesFile()) {
                // -r asks for a value as -x does, but leaves files allowed, and -F brings them
                // back in spite of the -f at the top.
                out += QStringLiteral(" -r -F");
            } else if (option.takesValue()) {
                // With no -a list, fish knows that a value has to follow but has none to suggest.
                out += QStringLiteral(" -x");
            }
            out += QStringLiteral(" -d ") + fishQuoted(option.description) + QLatin1Char('\n');
        }
    }
    return out;
}

// completion: a script for the shell its argument names.
class CompletionCommand : public CommandBase
{
    Shape shape() const override
    {
        Shape shape;
        shape.name = QStringLiteral("completion");
        shape.description = QStringLiteral(
            "Prints a completion script for bash, zsh or fish that completes the commands, their "
            "options and file names. The install puts each where its shell looks; to try one: "
            "source <(quillmoor-cli completion bash).");
        shape.synopsis = QStringLiteral("SHELL");
        shape.arguments = Arguments::One;
        shape.argumentName = QStringLiteral("SHELL");
        shape.argumentDescription = QStringLiteral("bash, zsh or fish.");
        shape.argumentsError = QStringLiteral("name one shell: bash, zsh or fish");
        return shape;
    }

    // Each script is complete before any of it is printed: commandSpecs() runs as an argument of
    // printOut(), so its captures of the commands' help have ended by then. The comparison is
    // exact, so "Bash" ends in the usage error, whose result becomes the command's own.
    int run() override
    {
        const QString shell = argument();
        if (shell == QLatin1String("bash")) {
            printOut(bashScript(commandSpecs()));
        } else if (shell == QLatin1String("zsh")) {
            printOut(zshScript(commandSpecs()));
        } else if (shell == QLatin1String("fish")) {
            printOut(fishScript(commandSpecs()));
        } else {
            return usage(QStringLiteral("unknown shell \"%1\"; use bash, zsh or fish").arg(shell));
        }
        return Success;
    }
};

} // namespace

// commandSpecs() compares table entries with this function's address. For its own entry specOf()
// then calls it again with --help, while the outer call is still gathering the specs.
int completionCommand(const QStringList &arguments)
{
    return runCommand<CompletionCommand>(arguments);
}

} // namespace Cli
