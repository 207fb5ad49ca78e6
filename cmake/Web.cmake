# The browser edition: every subsystem of the desktop program but its terminal entry point and
# the libpng writer, with the browser's platform (src/platform/Web*.cpp) and its own entry
# point (src/WebMain.cpp), linked into one WebAssembly module that the page runs in a Web
# Worker. tools/build-web.sh builds it and gathers the site around it.
add_compile_options(-Wall -Wextra -pthread)

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp)
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/main\\.cpp$|/src/graphics/Png\\.cpp$")
add_executable(korventa ${WEB_SOURCES})
target_include_directories(korventa PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(korventa PRIVATE KORVENTA_VERSION="${PROJECT_VERSION}")
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/ide/Help.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             KORVENTA_HELP_DIR="/korventa")

# Shared memory, so that the page writes keys where the interpreter's polls look; no threads
# are ever started. The module's stack is what deep recursion is measured against (error 199):
# each watching frame weighs Interpreter::kWebFrameWeight bytes of it, and 1 MB of it ends a
# recursion after about 1,450 levels. The browser's own call stack was seen to hold 5,000
# levels of cyclic terms unified, compared and written, and to overflow before 7,000.
set(KORVENTA_WEB_STACK 1048576 CACHE STRING "The WebAssembly stack of the browser edition, bytes")
# The Release build's -O3 is the fastest of what this toolchain offers: against it, -O2 and -Os
# were slower, and link-time optimisation, -msimd128, emmalloc and a fixed memory of 1 GB in
# place of growth gained nothing beyond the noise of bench/web/run.js. Nearly all the time of a
# run is the solver's one loop, where the generated code itself is the difference from the
# desktop program's. The stack changes only how deep a term may go before error 199.

target_link_options(korventa PRIVATE
    -pthread -sPTHREAD_POOL_SIZE=0
    -sENVIRONMENT=web,worker
    -sINITIAL_MEMORY=67108864 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=4GB
    -sTOTAL_STACK=${KORVENTA_WEB_STACK}
    -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=1
    "-sEXPORTED_RUNTIME_METHODS=['FS']"
    -Wno-pthreads-mem-growth)

# The site in a real browser (tests/web): headless Chromium from PATH, puppeteer-core from
# tests/web/node_modules (npm ci there). The pictures are checked against the desktop program's.
enable_testing()
set(KORVENTA_WEB_SITE "${CMAKE_BINARY_DIR}/../site" CACHE PATH "The site folder the tests serve")
set(KORVENTA_NATIVE "${CMAKE_SOURCE_DIR}/build/korventa" CACHE FILEPATH
    "The desktop program, whose graphics snapshots the page's canvas must equal")
add_test(NAME web COMMAND node ${CMAKE_SOURCE_DIR}/tests/web/site.test.js ${KORVENTA_WEB_SITE}
                          ${KORVENTA_NATIVE})
set_tests_properties(web PROPERTIES LABELS web TIMEOUT 900)
