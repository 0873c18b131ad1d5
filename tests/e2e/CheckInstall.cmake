# SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Licensed under the GNU General Public License version 3 or later.

# Installs the build into a fresh PREFIX and checks what a desktop needs to
# show the program in its menu and software centre: the executable, a valid
# .desktop file, the hicolor icons (the PNG 256 x 256), AppStream metadata
# that names them; the manual page and the translations.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVALIDATE=desktop-file-validate -DAPPSTREAMCLI=appstreamcli
#         -DVERSION=x.y.z -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(desktop ${PREFIX}/share/applications/quorvex.desktop)
foreach(path bin/quorvex share/applications/quorvex.desktop share/icons/hicolor/scalable/apps/quorvex.svg
             share/icons/hicolor/256x256/apps/quorvex.png share/metainfo/org.quorvex.Quorvex.metainfo.xml
             share/man/man1/quorvex.1.gz share/quorvex/translations/quorvex_de.qm)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
# The installed program runs and offers the options tools/run.sh uses.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PREFIX}/bin/quorvex --help
                RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "--image-host=URL" OR NOT help MATCHES "--settings=FILE")
    message(FATAL_ERROR "bin/quorvex --help: ${result}\n${help}")
endif()
# and finds its installed translation: German for a German user.
execute_process(COMMAND ${CMAKE_COMMAND} -E env LANGUAGE=de ${PREFIX}/bin/quorvex --help
                RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "^Aufruf: quorvex")
    message(FATAL_ERROR "LANGUAGE=de bin/quorvex --help: ${result}\n${help}")
endif()

execute_process(COMMAND ${VALIDATE} ${desktop} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejects the installed ${desktop}")
endif()
# Every issue but the pedantic ones fails, and the tree check also finds the
# .desktop file the metadata launches. No network: the screenshot's address
# is not fetched.
execute_process(COMMAND ${APPSTREAMCLI} validate-tree --no-net --strict ${PREFIX}
                RESULT_VARIABLE result OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli rejects the installed metadata:\n${report}")
endif()
# The newest release the metadata lists is this version (1.3 stands for 1.3.0).
file(READ ${PREFIX}/share/metainfo/org.quorvex.Quorvex.metainfo.xml metainfo)
string(REGEX MATCH "<release version=\"([0-9.]+)\"" release "${metainfo}")
string(REPLACE "." "\\." release_pattern "${CMAKE_MATCH_1}")
if(NOT CMAKE_MATCH_1 OR NOT VERSION MATCHES "^${release_pattern}(\\.0)*$")
    message(FATAL_ERROR "the metadata's newest release is not ${VERSION}: ${release}")
endif()

file(STRINGS ${desktop} lines REGEX "^(Exec|Icon)=")
# The desktop hands the links dropped on the entry, or opened with it, to the program.
if(NOT "Exec=quorvex %U" IN_LIST lines OR NOT "Icon=quorvex" IN_LIST lines)
    message(FATAL_ERROR "the .desktop file does not start quorvex with its links and icon: ${lines}")
endif()

# A PNG starts with its 8-byte signature and the IHDR chunk: width and height
# are the big-endian words at offsets 16 and 20.
file(READ ${PREFIX}/share/icons/hicolor/256x256/apps/quorvex.png header LIMIT 24 HEX)
if(NOT header MATCHES "^89504e470d0a1a0a" OR NOT header MATCHES "0000010000000100$")
    message(FATAL_ERROR "the 256 px icon is not a 256 x 256 PNG: ${header}")
endif()
message(STATUS "installed and valid under ${PREFIX}")
