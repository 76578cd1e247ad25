# Warnings as errors on the project's own sources only (JUCE's module sources are
# compiled in the same targets and give false positives at -O3).
function(brenvale_project_warnings target)
  set(_options "-Wall;-Wextra;-Wshadow;-Wno-unused-parameter;-Werror")
  # Sanitizer instrumentation makes GCC's flow analysis report uninitialised reads inside
  # the standard library (std::regex, std::function) that cannot happen.
  if(BRENVALE_SANITIZE)
    list(APPEND _options "-Wno-maybe-uninitialized")
  endif()
  get_target_property(_srcs ${target} SOURCES)
  foreach(_s IN LISTS _srcs)
    if(_s MATCHES "^${PROJECT_SOURCE_DIR}/(engine|presets|widgets|editor|plugin|tools|tests|bench)/")
      set_source_files_properties(${_s} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "${_options}")
    endif()
  endforeach()
endfunction()
