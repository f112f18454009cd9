#pragma once

#include <QByteArray>
#include <QIODevice>

// A PNG read through without the chunks that do not make up its picture: text (tEXt, zTXt, iTXt),
// unknown ancillary chunks, and colour profiles or Exif data beyond a sane size are skipped over
// in the source (seeking, not reading), so that a decoder never holds them. The chunks kept pass
// through unchanged, piece by piece. Read-only and sequential; the source stays open and owned by
// the caller.
class PngChunkFilter final : public QIODevice {
    Q_OBJECT

public:
    explicit PngChunkFilter(QIODevice* source, QObject* parent = nullptr);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    // Puts the next bytes to hand out in m_pending; false at the end of the stream.
    bool fill();

    QIODevice* m_source;
    QByteArray m_pending;
    bool m_signatureDone = false;
    bool m_ended = false;
    // Bytes of the current kept chunk (data and CRC) still to pass through.
    qint64 m_copyLeft = 0;
};
