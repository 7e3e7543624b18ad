# SPDX-License-Identifier: MIT
# What cmake --install puts beside the module and the program: the files
# that find_package and pkg-config read, and the documents.
include(CMakePackageConfigHelpers)

install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The manual beside README, whose links lead into docs/.
install(DIRECTORY docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES samples/sample.asm samples/sample.hex samples/sample.sym samples/host.c
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Windows build installs the DLL, its import library and the headers.
if(WIN32)
  return()
endif()

set(dir80_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dir80)
install(EXPORT dir80_targets NAMESPACE dir80:: FILE dir80-targets.cmake
  DESTINATION ${dir80_cmake_dir})
configure_package_config_file(cmake/dir80-config.cmake.in
  ${PROJECT_BINARY_DIR}/dir80-config.cmake INSTALL_DESTINATION ${dir80_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dir80-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dir80-config.cmake
              ${PROJECT_BINARY_DIR}/dir80-config-version.cmake
  DESTINATION ${dir80_cmake_dir})

# dir80.pc names absolute folders under the prefix, which cmake --install
# --prefix may change after configuring: the prefix is filled in when
# installing, the folders below it now.
foreach(folder LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${folder}}")
    set(DIR80_PC_${folder} "${CMAKE_INSTALL_${folder}}")
  else()
    set(DIR80_PC_${folder} "\${prefix}/${CMAKE_INSTALL_${folder}}")
  endif()
endforeach()
set(DIR80_PC_PREFIX "@DIR80_PC_PREFIX@")
configure_file(cmake/dir80.pc.in ${PROJECT_BINARY_DIR}/dir80.pc.in @ONLY)
install(CODE "
  set(DIR80_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/dir80.pc.in\" \"${PROJECT_BINARY_DIR}/dir80.pc\" @ONLY)
")
install(FILES ${PROJECT_BINARY_DIR}/dir80.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
