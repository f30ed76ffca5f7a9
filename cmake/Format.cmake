# Source formatting: `format` rewrites every C++ file of the tree with .clang-format, `format-check`
# fails naming each file whose formatting differs. The file list is taken again whenever a folder changes.
find_program(CLANG_FORMAT_PROGRAM NAMES clang-format clang-format-14)
if(NOT CLANG_FORMAT_PROGRAM)
  message(STATUS "clang-format not found: the format and format-check targets are not available")
  return()
endif()

file(GLOB_RECURSE SHOSEI_FORMATTED_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h
  ${CMAKE_SOURCE_DIR}/tests/*.cpp ${CMAKE_SOURCE_DIR}/tests/*.h
  ${CMAKE_SOURCE_DIR}/bench/*.cpp ${CMAKE_SOURCE_DIR}/bench/*.h
  ${CMAKE_SOURCE_DIR}/udr/*.cpp ${CMAKE_SOURCE_DIR}/udr/*.h)

add_custom_target(format
  COMMAND ${CLANG_FORMAT_PROGRAM} -i ${SHOSEI_FORMATTED_SOURCES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Formatting the C++ sources")
add_custom_target(format-check
  COMMAND ${CLANG_FORMAT_PROGRAM} --dry-run --Werror ${SHOSEI_FORMATTED_SOURCES}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Checking the formatting of the C++ sources")
