#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

// An OLE2 compound file written with libgsf to a path on disk, holding streams written one after
// another. Every libgsf failure throws Exception with libgsf's reason; a file that was not closed
// is left incomplete at its path.
class OleCompoundFile
{
public:
    // Creates the file at path; throws Exception when it cannot be created.
    explicit OleCompoundFile(const QString &path);
    ~OleCompoundFile();
    OleCompoundFile(const OleCompoundFile &) = delete;
    OleCompoundFile &operator=(const OleCompoundFile &) = delete;

    // Starts the stream called name at the root of the file, closing the one before it.
    void openStream(const QString &name);
    void write(QByteArrayView bytes);
    // Closes the last stream and the file, which is complete on disk afterwards.
    void close();

private:
    struct Handles;

    void closeStream();

    std::unique_ptr<Handles> m_handles;
    QString m_path;
};
