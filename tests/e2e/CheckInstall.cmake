# Installs the build into a fresh PREFIX and checks what a desktop needs to
# show the program in its menu: the executable, a valid .desktop file and the
# hicolor icons (the PNG 256 x 256).
#   cmake -DBUILD_DIR=... -DPREFIX=... -DVALIDATE=desktop-file-validate -P CheckInstall.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

set(desktop ${PREFIX}/share/applications/quorvex.desktop)
foreach(path bin/quorvex share/applications/quorvex.desktop share/icons/hicolor/scalable/apps/quorvex.svg
             share/icons/hicolor/256x256/apps/quorvex.png)
    if(NOT EXISTS ${PREFIX}/${path})
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
# The installed program runs and offers the options tools/run.sh uses.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${PREFIX}/bin/quorvex --help
                RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE help)
if(NOT result EQUAL 0 OR NOT help MATCHES "--image-host=URL" OR NOT help MATCHES "--clipboard=TEXT")
    message(FATAL_ERROR "bin/quorvex --help: ${result}\n${help}")
endif()

execute_process(COMMAND ${VALIDATE} ${desktop} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejects the installed ${desktop}")
endif()
file(STRINGS ${desktop} lines REGEX "^(Exec|Icon)=")
if(NOT "Exec=quorvex" IN_LIST lines OR NOT "Icon=quorvex" IN_LIST lines)
    message(FATAL_ERROR "the .desktop file does not start quorvex with its icon: ${lines}")
endif()

# A PNG starts with its 8-byte signature and the IHDR chunk: width and height
# are the big-endian words at offsets 16 and 20.
file(READ ${PREFIX}/share/icons/hicolor/256x256/apps/quorvex.png header LIMIT 24 HEX)
if(NOT header MATCHES "^89504e470d0a1a0a" OR NOT header MATCHES "0000010000000100$")
    message(FATAL_ERROR "the 256 px icon is not a 256 x 256 PNG: ${header}")
endif()
message(STATUS "installed and valid under ${PREFIX}")
