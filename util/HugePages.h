// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#pragma once

#include <cstddef>

// The size of a huge page where the system has them (x86-64 and arm64 with
// 4 KiB base pages).
inline constexpr std::size_t HugePageBytes = std::size_t(2) << 20;

// Asks the system to back the 2 MiB-aligned part of [data, data + size) with
// huge pages where it offers them on request (transparent huge pages in
// "madvise" mode): a large buffer filled at once then takes one page fault
// per 2 MiB instead of one per 4 KiB, which on virtual machines costs more
// than the copy itself. Only a hint: nothing changes where it is not taken.
// Meant for the viewer's pixel buffers (preview/PixelBufferPool), the only
// buffers of the program that large and that often filled at once. Any thread. Windows: no counterpart for
// memory already allocated (large pages come only from VirtualAlloc with MEM_LARGE_PAGES and a privilege).
void AdviseHugePages(void *data, std::size_t size);
