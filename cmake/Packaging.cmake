# Installing what a classroom needs beside the program and its help file, and the Debian
# package. Included from the root CMakeLists.txt after GNUInstallDirs and the install rules of
# the program and korv.hlp.
#
#   cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build && (cd build && cpack -G DEB)
#
# The examples go where Debian keeps a package's examples (/usr/share/doc/korventa/examples),
# as they are: CP866 text with CR LF line ends, the form the environment reads and writes.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILES_MATCHING PATTERN "*.PRO")

# The exercises with automatic checking (korventa --check), each with its wrong solutions and
# their expected reports, beside the examples.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/exercises/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/exercises)

# The manual page, compressed as Debian keeps manual pages (-n: no name or time stamp inside,
# so the same source gives the same package).
find_program(GZIP_EXECUTABLE gzip REQUIRED)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/korventa.1.gz
                   COMMAND ${GZIP_EXECUTABLE} -9nc ${CMAKE_SOURCE_DIR}/docs/korventa.1
                           > ${CMAKE_BINARY_DIR}/korventa.1.gz
                   DEPENDS ${CMAKE_SOURCE_DIR}/docs/korventa.1
                   COMMENT "Compressing the manual page korventa.1")
add_custom_target(korventa_manpage ALL DEPENDS ${CMAKE_BINARY_DIR}/korventa.1.gz)
install(FILES ${CMAKE_BINARY_DIR}/korventa.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package. Its library dependencies are read off the program by dpkg-shlibdeps
# (package dpkg-dev). SDL2 and chafa are not among them: the program opens them only when it
# shows a picture, and without them it shows pictures as PNG files or not at all. So they are
# recommended, which apt installs by default, and only by a build that can use them; the
# versions are those that have all the functions the displays take from them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korventa)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KORVENTA")
set(CPACK_PACKAGE_CONTACT "KORVENTA developers <korventa@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "teaching system for logic programming: Prolog interpreter and editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KORVENTA joins a Prolog interpreter with bilingual (Russian and English) built-in
predicates to a full-screen program editor with menus, search, blocks and
hypertext help, for an 80 x 25 terminal. Programs can draw on a 16-colour
graphics screen, shown in a desktop window, in the terminal or as PNG files.
The package holds the program, its Russian help file, the manual page and a
dozen example programs for the classroom.")
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(korventa_recommends)
if(SDL2_FOUND)
  list(APPEND korventa_recommends "libsdl2-2.0-0 (>= 2.0.12)")
endif()
if(CHAFA_FOUND)
  list(APPEND korventa_recommends "libchafa0 (>= 1.6.0)")
endif()
list(JOIN korventa_recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
# What tell('LST:') hands its output to.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/")
include(CPack)
