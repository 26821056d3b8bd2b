// libFuzzer harness over the Photoshop composite reader: whatever the bytes, it ends, and
// either refuses them with a reason or gives a picture within the pixel limit.
#include "attachments/PsdReader.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const QImage image = PsdReader::read(bytes, &error);
    if (image.isNull() == error.isEmpty())
        std::abort();
    if (!image.isNull() && qint64(image.width()) * image.height() > PsdReader::kMaxPixels)
        std::abort();
    return 0;
}
