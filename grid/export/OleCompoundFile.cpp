/*
 * Writes named streams into an OLE2 compound file on disk through libgsf and turns its failure
 * results into Exceptions. Three handles are stacked: the disk file, the compound file written
 * into it, and at most one open stream inside that. The expected order is openStream() and write()
 * for each stream in turn, then close(), which reports late failures. The destructor closes
 * whatever is still open and reports nothing.
 */
#include "grid/export/OleCompoundFile.h"

#include "platform/Exception.h"

#include <QCoreApplication>
#include <QFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-output.h>

namespace {

struct ObjectUnref
{
    void operator()(void *object) const { g_object_unref(object); }
};

// Copies the message, so the GError may be freed afterwards. A null error, when libgsf failed
// without giving a reason, yields a general text.
QString ErrorText(const GError *error)
{
    return error != nullptr ? QString::fromUtf8(error->message)
                            : QCoreApplication::translate("ExcelWriter", "unknown libgsf error");
}

} // namespace

// The sink is closed after the compound file (which writes its directory into it) and released
// last; a stream is released before the compound file that holds it.
struct OleCompoundFile::Handles
{
    // Members are destroyed in reverse order of declaration, so this order makes the stream go
    // first and the sink last, even when the constructor throws and the destructor below does not
    // run.
    std::unique_ptr<GsfOutput, ObjectUnref> sink;
    std::unique_ptr<GsfOutfile, ObjectUnref> file;
    std::unique_ptr<GsfOutput, ObjectUnref> stream;
};

OleCompoundFile::OleCompoundFile(const QString &path)
    : m_handles(std::make_unique<Handles>())
    , m_path(path)
{
    GError *error = nullptr;
    m_handles->sink.reset(gsf_output_stdio_new(QFile::encodeName(path).constData(), &error));
    if (!m_handles->sink) {
        // The reason is taken before g_clear_error frees the message it comes from.
        const QString reason = ErrorText(error);
        g_clear_error(&error);
        throw Exception(QCoreApplication::translate("ExcelWriter", "Cannot create %1: %2").arg(path, reason));
    }
    m_handles->file.reset(gsf_outfile_msole_new(m_handles->sink.get()));
    if (!m_handles->file)
        throw Exception(
            QCoreApplication::translate("ExcelWriter", "Cannot start the compound file %1").arg(path));
}

OleCompoundFile::~OleCompoundFile()
{
    // An unfinished file is closed all the same, so that libgsf releases its resources; its
    // content no longer matters and errors are the caller's to have seen already.
    if (m_handles->stream && !gsf_output_is_closed(m_handles->stream.get()))
        gsf_output_close(m_handles->stream.get());
    m_handles->stream.reset();
    // After a successful close() the file and the sink are still held but already closed; the
    // checks here and below keep them from being closed twice.
    if (m_handles->file && !gsf_output_is_closed(GSF_OUTPUT(m_handles->file.get())))
        gsf_output_close(GSF_OUTPUT(m_handles->file.get()));
    m_handles->file.reset();
    if (m_handles->sink && !gsf_output_is_closed(m_handles->sink.get()))
        gsf_output_close(m_handles->sink.get());
}

void OleCompoundFile::openStream(const QString &name)
{
    // Finishes the previous stream first, so streams are written one after another. If that fails,
    // the new one is not created.
    closeStream();
    // FALSE asks for a stream rather than a directory inside the compound file.
    m_handles->stream.reset(gsf_outfile_new_child(m_handles->file.get(), name.toUtf8().constData(), FALSE));
    if (!m_handles->stream)
        throw Exception(
            QCoreApplication::translate("ExcelWriter", "Cannot add the stream %1 to %2").arg(name, m_path));
}

// Needs an open stream: call it after openStream() and before closeStream() or close(). Successive
// calls append to that stream.
void OleCompoundFile::write(QByteArrayView bytes)
{
    GsfOutput *stream = m_handles->stream.get();
    if (!gsf_output_write(stream, size_t(bytes.size()), reinterpret_cast<const guint8 *>(bytes.data())))
        throw Exception(QCoreApplication::translate("ExcelWriter", "Cannot write %1: %2")
                            .arg(m_path, ErrorText(gsf_output_error(stream))));
}

// Does nothing without an open stream, so openStream() and close() can call it unconditionally.
// When closing fails, the handle is kept for its error text and released by the destructor.
void OleCompoundFile::closeStream()
{
    GsfOutput *stream = m_handles->stream.get();
    if (stream == nullptr)
        return;
    if (!gsf_output_close(stream))
        throw Exception(QCoreApplication::translate("ExcelWriter", "Cannot write %1: %2")
                            .arg(m_path, ErrorText(gsf_output_error(stream))));
    m_handles->stream.reset();
}

// Works from the inside out, since closing each layer can still write into the one around it. The
// file is complete once this returns without throwing.
void OleCompoundFile::close()
{
    closeStream();
    GsfOutput *file = GSF_OUTPUT(m_handles->file.get());
    if (!gsf_output_close(file))
        throw Exception(QCoreApplication::translate("ExcelWriter", "Cannot write %1: %2")
                            .arg(m_path, ErrorText(gsf_output_error(file))));
    GsfOutput *sink = m_handles->sink.get();
    // Buffered bytes may reach the disk as late as this, so a full disk can show up here although
    // each write() succeeded.
    if (!gsf_output_is_closed(sink) && !gsf_output_close(sink))
        throw Exception(QCoreApplication::translate("ExcelWriter", "Cannot write %1: %2")
                            .arg(m_path, ErrorText(gsf_output_error(sink))));
}
