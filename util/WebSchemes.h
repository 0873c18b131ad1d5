// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <string_view>

#include "util/AsciiCase.h"

// The schemes of the addresses Quorvex fetches: http and https, in any letter
// case. The add dialog takes a thread's address, the link resolver a page's
// link and the picture link rule an image server only under one of them (the
// internet client checks a request's address for "http://" or "https://"
// itself and tells libcurl the same two protocols). What else each asks of an
// address is its own: the dialog wants a host and refuses blanks inside, the
// resolver reads "http:x" on an http page as a relative link, and the client
// wants the scheme followed by "//". Pure; any thread.

// "http" or "https" for such a scheme, empty for any other.
constexpr std::string_view WebScheme(std::string_view scheme)
{
    return SameIgnoringAsciiCase(scheme, "http")    ? "http"
           : SameIgnoringAsciiCase(scheme, "https") ? "https"
                                                    : std::string_view();
}
