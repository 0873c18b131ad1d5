// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// The mapping between file-name bytes and QString on any bytes: every byte
// string comes back byte for byte, valid UTF-8 decodes as Qt decodes it (the
// byte order mark kept), and only undecodable bytes become escapes.

#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include "tests/fuzz/FuzzSupport.h"
#include "util/FileNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = DecodeFileName(bytes);
    FUZZ_CHECK(EncodeFileName(name) == bytes, "bytes changed on the way through a QString");

    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    const QString qtName = utf8.decode(bytes);
    if (!utf8.hasError()) {
        FUZZ_CHECK(name == qtName, "valid UTF-8 decoded otherwise than by Qt");
    } else {
        bool escaped = false;
        for (QChar c : name)
            escaped = escaped || (c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF);
        FUZZ_CHECK(escaped, "invalid UTF-8 without an escape");
    }
    // Every surrogate in the result is either half of a pair or an escape.
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit)) {
            FUZZ_CHECK(i + 1 < name.size() && QChar::isLowSurrogate(name[i + 1].unicode()),
                       "a lone high surrogate");
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            FUZZ_CHECK(unit >= 0xDC80 && unit <= 0xDCFF, "a lone low surrogate that is no escape");
        }
    }

    // Any UTF-16 (the input read as units) gives bytes that decode and encode
    // back to themselves.
    const QStringView units(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    const QByteArray encoded = EncodeFileName(units);
    FUZZ_CHECK(EncodeFileName(DecodeFileName(encoded)) == encoded,
               "encoded units did not survive a round trip");
    return 0;
}
