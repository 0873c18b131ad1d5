// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// FileNameFromUrl on any text. The input is read twice: as UTF-8, the way a
// link comes from a page or the add dialog, and as raw UTF-16 units (any
// QString, lone surrogates included). For each:
//  - the name agrees with a walk written here from the function's contract;
//  - it is a suffix of the text before the first '#', holds no stop
//    character and no '#', and runs back to a stop character or the start;
//  - it is empty when it would be the whole URL, and never equals a
//    non-empty URL;
//  - put after a folder and a slash it comes back unchanged, and a
//    fragment after it changes nothing.

#include <cstdint>

#include <QString>
#include <QStringView>

#include "tests/fuzz/FuzzSupport.h"
#include "util/myUtils.h"

namespace {

bool IsStop(char16_t c)
{
    return c == u'"' || c == u'%' || c == u'*' || c == u'/' || c == u'<' || c == u'=' || c == u'>' ||
           c == u'?' || c == u'\\';
}

// The contract, one character at a time.
QString ReferenceName(const QString &url)
{
    qsizetype n = 0;
    while (n < url.size() && url[n] != u'#')
        ++n;
    QString name;
    for (qsizetype i = n - 1; i >= 0 && !IsStop(url[i].unicode()); --i)
        name.prepend(url[i]);
    return name == url ? QString() : name;
}

void Check(const QString &url)
{
    const QString name = FileNameFromUrl(url);
    FUZZ_CHECK(name == ReferenceName(url), "the name differs from the reference walk");

    const qsizetype hash = url.indexOf(u'#');
    const QStringView head = QStringView(url).first(hash < 0 ? url.size() : hash);
    FUZZ_CHECK(head.endsWith(name), "the name is no suffix of the text before '#'");
    for (QChar c : name)
        FUZZ_CHECK(!IsStop(c.unicode()) && c != u'#', "a stop character or '#' in the name");
    const qsizetype before = head.size() - name.size() - 1;
    const bool wholeHead = before < 0;
    FUZZ_CHECK(wholeHead || IsStop(head[before].unicode()) || name.isEmpty(),
               "the name stops short of a stop character");
    FUZZ_CHECK(!wholeHead || hash >= 0 || name.isEmpty(), "the whole URL taken for its name");
    FUZZ_CHECK(url.isEmpty() || name != url, "the name equals the URL");

    if (!name.isEmpty()) {
        FUZZ_CHECK(FileNameFromUrl(QStringLiteral("/pics/") + name) == name,
                   "the name after a slash changed");
        FUZZ_CHECK(FileNameFromUrl(url + QStringLiteral("#top")) == name,
                   "a fragment after the URL changed the name");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Check(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    Check(QStringView(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2)).toString());
    return 0;
}
