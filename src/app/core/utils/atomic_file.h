#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

class QFile;

namespace norvel {

// A step of writing a file (or making its folder) that the system refused; reason() is the system's own
// text ("No space left on device"), what() also names the step and the path.
class FileWriteException : public std::runtime_error
{
public:
    FileWriteException(const QString &step, const QString &path, int code);
    // A failure without an errno: the message is all there is, and also the reason; code() is 0.
    explicit FileWriteException(const QString &message);
    int code() const { return m_code; }
    QString reason() const { return m_reason; }

private:
    int m_code;
    QString m_reason;
};

// A file or folder that could not be opened, read or listed; the message names it, with the system's reason
// where it gave one.
class FileReadException : public std::runtime_error
{
public:
    explicit FileReadException(const QString &message) : std::runtime_error(message.toStdString()) { }
};

// The last steps of replacing a file we own: its content went to a temporary twin beside it; the twin
// is synced, renamed over the target in one step and the folder synced, so a crash at any point leaves
// the old or the new file whole. Failures throw FileWriteException naming the step, the path and the
// system's reason. Every step goes through WriteFaults, so tests can make any of them fail.
class AtomicFile
{
public:
    // Writes the whole content through a twin named path + ".tmp" and commits it.
    static void write(const QString &path, const QByteArray &bytes);
    // Writes all of `size` bytes to the open descriptor of the twin; `path` names it in the error.
    static void writeAll(int fd, const char *data, qsizetype size, const QString &path);
    // Syncs the open descriptor of `twin`, closes it (also on failure), renames the twin over `target`
    // and syncs the target's folder.
    static void commit(int fd, const QString &twin, const QString &target);
    // The same for a twin open in a QFile, which is flushed first.
    static void commit(QFile &twin, const QString &target);
    // std::rename replaces the target in one step; QFile::rename refuses an existing target.
    static void renameOver(const QString &from, const QString &to);
    static void syncFolder(const QString &folder);
    // Moves a file that could not be read out of the way of the next write, to path + ".bad-" + stampMs,
    // and makes it owner-only like every file we write: it holds what the file held. Answers the new name.
    static QString keepAside(const QString &path, qint64 stampMs);
    // The copies keepAside made of path.
    static QStringList keptAside(const QString &path);
    // Deletes a file we own; one already gone counts as deleted. Goes through WriteFaults' Remove step.
    static void remove(const QString &path);
    // The error for `step` on `path`, with the reason errno holds now.
    static FileWriteException error(const QString &step, const QString &path);
};

} // namespace norvel
