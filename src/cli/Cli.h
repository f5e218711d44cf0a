#pragma once

#include "base/ByteText.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QFile;
struct stat;

namespace Cli {

// Exit codes: findings are what check and diagnose report about a key; everything else that
// stops a command (usage, input, I/O) is a failure.
enum ExitCode { Success = 0, Findings = 1, Failure = 2 };

// A command of quillmoor-cli: its name, the line the overview gives it, and what runs it with
// its own arguments (the program name first). The overview and the shell completions are made
// from the table of these.
struct Command {
    const char *name;
    const char *summary;
    int (*run)(const QStringList &arguments);
};
const std::vector<Command> &commands();

// Every byte meant for standard output goes through here. A failed write is remembered and
// ends the program with Failure (see standardOutputError()); a reader that has gone ends it
// quietly.
bool writeOut(const QByteArray &bytes);
bool printOut(const QString &text);
// While `into` is set, what is meant for standard output is appended to it instead (the
// completion scripts read the commands' help this way).
void captureOutput(QByteArray *into);
// The reason the last failed write to standard output gave; empty when every write reached it.
QString standardOutputError();
// Standard output is a pipe whose reader has gone.
bool standardOutputClosed();

// Writes all of `bytes` to the descriptor `fd`; false with errno set when it cannot.
bool writeAll(int fd, const QByteArray &bytes);

// Writes `bytes` to standard error; a failure is remembered for finish().
void writeError(const QByteArray &bytes);
// The exit code a command's `code` becomes once its output is checked: Failure, after saying so,
// when standard output or standard error did not take everything written to them.
int finish(int code);

// `text` as it may be shown on a terminal, so that a key file, an input or a file name can
// neither send the terminal escape sequences nor pass for another text: C0 controls and DEL as
// their Unicode pictures (U+2400 to U+2421), C1 controls as "\x80" and the like; format
// characters (bidi controls, zero-width characters, the soft hyphen), spaces other than the
// space itself (such as the no-break space), the line and paragraph separators, lone surrogates
// and a combining mark that follows no letter or digit as "<U+202E>" and the like. Every message
// and every text meant for a person's eyes goes through here. With Layout::Kept, line breaks
// (LF, CR LF), tabs and spaces of every width stay as they are, for texts whose lines are their
// own.
enum class Layout { Shown, Kept };
QString visibleControls(const QString &text, Layout layout = Layout::Shown);
// `json` (as Qt writes it) with every character that visibleControls() would not show as it
// stands, and every combining mark, written as a \u escape, which JSON allows for any character
// in a string: the same data, safe on a terminal.
QByteArray safeJson(const QByteArray &json);

// A command-line argument as the program keeps it: UTF-8 decoded, each byte that is not part of
// valid UTF-8 kept as the lone surrogate U+DC00 + byte, so that fileName() gives the bytes back.
QString argumentText(const char *bytes);
// The bytes of a file name given on the command line (the reverse of argumentText()).
QByteArray fileName(const QString &name);
// `text` for a message: the bytes argumentText() kept as surrogates shown as "\xff".
QString displayName(const QString &text);
// The system's reason for errno `error`.
QString errnoText(int error);

// Writes "quillmoor-cli: NAME: REASON" (or without NAME) as one line to standard error.
void report(const QString &name, const QString &reason);
void report(const QString &reason);
// Reports that the input `name` is not valid text in `encoding` at byte `offset`.
void reportInvalidText(const QString &name, TextEncoding encoding, qint64 offset);

// False, after saying so, when `path` cannot be written: what Output refuses (a folder, a link
// another user planted, ...), or a file that exists and may only be replaced with --force. Said
// before any work, in the order in which the write would meet them, so its advice works.
bool mayReplace(const QString &path, bool force);

// A file or standard input ("-" or no path), read in blocks.
class Input
{
public:
    explicit Input(const QString &path);
    ~Input();
    bool open();
    // Up to `size` bytes, as many as one read of the file gives; 0 at the end, -1 on an error.
    qint64 read(char *data, qint64 size);
    QString name() const;
    QString errorString() const;
    // The descriptor read, once open; -1 before.
    int handle() const;
    // The rest of the input into `bytes`, at most `most` bytes of it; false, after reporting,
    // on an error or when there is more.
    bool readAll(QByteArray &bytes, qsizetype most, const QString &tooLarge);

private:
    QString m_path;
    std::unique_ptr<QFile> m_file;
    QString m_error; // why open() or the last read failed, in the system's words
};

// Where a command writes: standard output ("-" or no path, or a path that names it); an open
// descriptor of the program (/dev/stderr, /dev/fd/N, /proc/self/fd/N, or a path naming the file
// behind one), written through it in its own mode; a device, FIFO or socket, written in place; or
// a regular file, written to a temporary file beside it that takes the file's place only when
// everything has been written, so an error or a signal leaves nothing behind and an existing file
// untouched. The replacing file keeps the old one's permissions (never set-user-id, set-group-id
// or sticky) and its owner and group where the caller may set them. A file that cannot be
// replaced so (its folder cannot be written, or it is a mount point) is truncated and written in
// place, with a note. Symbolic links are followed on the whole path, but not a dangling one nor
// one another user planted in a shared folder such as /tmp.
class Output
{
public:
    enum class Mode {
        Replace, // an existing file is replaced
        Create,  // the file must not exist: of many runs at once exactly one creates it
    };
    explicit Output(const QString &path, Mode mode = Mode::Replace, bool privateFile = false);
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // Refuses the output when it is the file at `path` (by device and inode); `what` says what
    // that file is to the command, for the message. Standard input is "-" or empty.
    void protect(const QString &path, const QString &what);
    // With --force a file the caller may not write is replaced all the same, as cp -f does.
    void setForce(bool force) { m_force = force; }
    // Checks the target and, for a regular file, where it goes. False with errorString().
    bool resolve();
    // An existing regular file is to be replaced (after resolve()).
    bool replacesFile() const;
    // The existing file's bytes from `offset` on (after resolve(), when replacesFile()).
    bool readExisting(qint64 offset, QByteArray &bytes);
    // Both resolved outputs would write the same file or stream.
    bool sameTarget(const Output &other) const;
    bool isStandardOutput() const { return m_kind == Kind::Standard; }
    // A regular file, put in place by commit().
    bool writesFile() const { return m_kind == Kind::Atomic; }

    bool open();
    bool write(const QByteArray &bytes);
    // Puts the file in place; nothing to do for standard output or a device.
    bool commit();
    QString name() const;
    QString errorString() const { return m_error; }
    // Standard output is a pipe whose reader has gone.
    bool brokenPipe() const;
    // What is written goes to a terminal (after open()), where a person reads it.
    bool isTerminal() const;

private:
    enum class Kind {
        Unresolved,
        Standard,   // standard output, through writeOut()
        Descriptor, // another open descriptor of the program, written through it
        InPlace,    // a device, FIFO or socket, opened by name
        Overwrite,  // a regular file that cannot be replaced, truncated and written
        Atomic      // a regular file, through a temporary file
    };
    bool fail(const QString &reason);
    bool failErrno();
    bool failExists();
    // Follows the path to the folder its target is in, which the output then holds.
    bool walk(const QByteArray &path);
    struct Walk;
    // The walk ends at its part in the folder reached, which the output now holds.
    bool arrive(Walk &walk, bool exists);
    // The walk's part could not be looked at (errno `error`): the place of a new file, or the
    // reason there is none.
    bool arriveAtNothing(Walk &walk, int error);
    // Goes on along the link at the walk's part, unless it may not be followed (a link another
    // user planted in a shared folder, one link too many), the reason then being kept.
    bool followLink(Walk &walk, const struct stat &link);
    // What an existing target is written as: standard output, a descriptor, a device, a
    // regular file; and for a regular file, how it is replaced.
    bool resolveExisting(const struct stat &target);
    bool resolveReplacement(const struct stat &target);
    bool truncateInPlace();
    void discard();

    QString m_path;
    Mode m_mode;
    bool m_private;
    bool m_force = false;
    Kind m_kind = Kind::Unresolved;
    int m_dirFd = -1;          // the folder the target is in, links followed
    QByteArray m_leaf;         // the target's name in that folder
    bool m_kernelLink = false; // the leaf is a /proc link, which only the kernel can follow
    bool m_exists = false;     // the target exists
    unsigned long m_dev = 0, m_ino = 0; // the existing target, or the folder of a new one
    unsigned m_fileMode = 0;            // the permissions of the existing target
    unsigned m_uid = 0, m_gid = 0;      // its owner and group
    qint64 m_size = 0;                  // and its size
    QString m_note;                     // why a regular file is written in place
    bool m_truncate = false;            // it is yet to be truncated, by the first write
    int m_fd = -1;
    bool m_ownFd = true;      // m_fd is closed here (not a descriptor of the caller's)
    bool m_anonymous = false; // the temporary file has no name yet (O_TMPFILE)
    QByteArray m_tempName;    // the named temporary file in m_dirFd, when there is one
    std::vector<std::pair<QString, QString>> m_protected;
    QString m_error;
};

// Reports why a write to `output` failed, unless it is standard output, whose failure finish()
// reports once, when the command ends.
void reportFailedWrite(const Output &output);

// SIGINT, SIGTERM and SIGHUP remove the temporary file of a write under way and end the program
// with 128 + the signal's number. SIGXFSZ is ignored: a write beyond the file size limit then
// fails as a full disk does, and the run reports it and exits with Failure.
void installSignalHandlers();

int encipherCommand(const QStringList &arguments);
int decipherCommand(const QStringList &arguments);
int keygenCommand(const QStringList &arguments);
int checkCommand(const QStringList &arguments);
int diagnoseCommand(const QStringList &arguments);
int showCommand(const QStringList &arguments);
int importCommand(const QStringList &arguments);
int completionCommand(const QStringList &arguments);

} // namespace Cli
