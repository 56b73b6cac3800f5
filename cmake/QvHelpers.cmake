# qv_layer(NAME DIR DEPS...) builds every .cpp of DIR (recursively) into the
# static library NAME. An empty folder gives an interface library, so a layer
# can exist before its first source file does. A subfolder with a
# CMakeLists.txt of its own is a library of its own and is left out.
function(qv_layer name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # Headers are sources too, so that a new Q_OBJECT header is seen by moc
  # in an existing build folder, not only after a fresh configure.
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE own CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list ${own})
    get_filename_component(sub ${list} DIRECTORY)
    string(LENGTH "${sub}/" n)
    foreach(var srcs hdrs)
      set(kept)
      foreach(f ${${var}})
        string(SUBSTRING "${f}" 0 ${n} head)
        if(NOT head STREQUAL "${sub}/")
          list(APPEND kept ${f})
        endif()
      endforeach()
      set(${var} ${kept})
    endforeach()
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    target_compile_definitions(${name} PUBLIC QV_VERSION="${PROJECT_VERSION}"
      QV_VERSION_MAJOR=${PROJECT_VERSION_MAJOR} QV_VERSION_MINOR=${PROJECT_VERSION_MINOR}
      QV_VERSION_PATCH=${PROJECT_VERSION_PATCH})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# qv_unit_tests(NAME DIR LIBS...) builds every .cpp of tests/unit/DIR into one
# GoogleTest binary and registers its cases with CTest.
function(qv_unit_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QV_TEST_APPDIR=${QV_APP_DIR};QT_QPA_PLATFORM=offscreen")
endfunction()

# qv_shipped_binary(TARGET) moves the debug info of a binary of the portable
# install into bin/.debug (gdb finds it there through the debug link), so the
# shipped files stay small while the build stays debuggable. A package build
# turns this off and leaves stripping to its own tools.
function(qv_shipped_binary target)
  if(NOT QV_SPLIT_DEBUG OR QV_SANITIZE OR QV_SANITIZE_THREAD OR QV_BUILD_FUZZ OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  set(debug ${QV_APP_DIR}/.debug/$<TARGET_FILE_NAME:${target}>.debug)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QV_APP_DIR}/.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE:${target}> ${debug}
    COMMAND ${CMAKE_OBJCOPY} --strip-debug --add-gnu-debuglink=${debug} $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()
