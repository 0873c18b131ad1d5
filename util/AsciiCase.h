// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <algorithm>
#include <string_view>

// Letter case as the web's and the INI file's names know it: only A to Z and
// a to z are one letter in two cases; every other byte, UTF-8 or not, is
// itself. Pure; any thread.

// c with A to Z made a to z.
constexpr char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c | 0x20) : c;
}

// The same bytes but for the case of A to Z.
constexpr bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}
