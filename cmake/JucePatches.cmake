# Debian's JUCE 7.0.5 with the fixes in juce-patches/ (each patch says what it fixes).
#
# At configure time the modules are mirrored into <build>/juce/modules: every file is a
# symbolic link to Debian's copy except the files a patch touches, which are real copies
# with the patch applied. The JUCE targets are then made from that mirror, as Debian's
# JUCEConfig.cmake makes them from /usr/share/juce/modules. Included in place of
# find_package(JUCE).

set(BRENVALE_JUCE_PACKAGE_DIR "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5"
    CACHE PATH "Debian's JUCE CMake package")
set(BRENVALE_JUCE_MODULES_SOURCE "/usr/share/juce/modules" CACHE PATH "Debian's JUCE modules")

find_program(BRENVALE_PATCH_PROGRAM patch REQUIRED)
find_program(BRENVALE_JUCEAIDE juceaide PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/juce" REQUIRED NO_DEFAULT_PATH)

file(GLOB _brenvale_juce_patches CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/juce-patches/*.patch")
list(SORT _brenvale_juce_patches)
# An edited patch makes the next build configure (and mirror) again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_brenvale_juce_patches})

set(_brenvale_juce_root "${CMAKE_BINARY_DIR}/juce")
set(BRENVALE_JUCE_MODULES "${_brenvale_juce_root}/modules")

# The files each patch touches, relative to the modules folder.
set(_brenvale_patched_files "")
foreach(_patch IN LISTS _brenvale_juce_patches)
  file(STRINGS "${_patch}" _targets REGEX "^\\+\\+\\+ ")
  set(_brenvale_targets_of_${_patch} "")
  foreach(_target IN LISTS _targets)
    string(REGEX REPLACE "^\\+\\+\\+ [^/]*/([^\t ]*).*$" "\\1" _relative "${_target}")
    list(APPEND _brenvale_targets_of_${_patch} "${_relative}")
    list(APPEND _brenvale_patched_files "${_relative}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES _brenvale_patched_files)

# The mirror is made again whenever a patch, the source folder, Debian's package version or one
# of the files the patches touch changes: the patched copies do not follow an update of the
# package as the mirror's links do, so an update patches again (or fails, naming the patch that
# no longer applies). A changed source file or a reinstalled package makes the next build
# configure again.
execute_process(COMMAND dpkg-query -W "-f=\${Version}" juce-modules-source
                RESULT_VARIABLE _result OUTPUT_VARIABLE _brenvale_juce_version ERROR_QUIET)
if(NOT _result EQUAL 0)
  set(_brenvale_juce_version "not installed by dpkg")
endif()
set(_brenvale_stamp_text "${BRENVALE_JUCE_MODULES_SOURCE}\njuce-modules-source ${_brenvale_juce_version}\n")
foreach(_relative IN LISTS _brenvale_patched_files)
  set(_source "${BRENVALE_JUCE_MODULES_SOURCE}/${_relative}")
  if(NOT EXISTS "${_source}")
    message(FATAL_ERROR "A JUCE patch touches ${_relative}, which ${BRENVALE_JUCE_MODULES_SOURCE} does not have")
  endif()
  file(SHA256 "${_source}" _hash)
  string(APPEND _brenvale_stamp_text "${_source} ${_hash}\n")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_source}")
endforeach()
if(EXISTS "/var/lib/dpkg/info/juce-modules-source.list")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "/var/lib/dpkg/info/juce-modules-source.list")
endif()
foreach(_patch IN LISTS _brenvale_juce_patches)
  file(SHA256 "${_patch}" _hash)
  string(APPEND _brenvale_stamp_text "${_patch} ${_hash}\n")
endforeach()

set(_brenvale_stamp_file "${_brenvale_juce_root}/patches.stamp")
set(_brenvale_old_stamp "")
if(EXISTS "${_brenvale_stamp_file}")
  file(READ "${_brenvale_stamp_file}" _brenvale_old_stamp)
endif()

if(NOT _brenvale_old_stamp STREQUAL _brenvale_stamp_text)
  message(STATUS "Mirroring JUCE modules with ${CMAKE_CURRENT_LIST_DIR}/../juce-patches applied")
  file(REMOVE_RECURSE "${_brenvale_juce_root}")
  file(MAKE_DIRECTORY "${_brenvale_juce_root}")
  execute_process(COMMAND cp -rs "${BRENVALE_JUCE_MODULES_SOURCE}" "${BRENVALE_JUCE_MODULES}"
                  RESULT_VARIABLE _result ERROR_VARIABLE _error)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "Cannot mirror ${BRENVALE_JUCE_MODULES_SOURCE}: ${_error}")
  endif()

  foreach(_patch IN LISTS _brenvale_juce_patches)
    # A patched file becomes a real copy first: patch must never write through a link into Debian's tree.
    foreach(_relative IN LISTS _brenvale_targets_of_${_patch})
      set(_file "${BRENVALE_JUCE_MODULES}/${_relative}")
      if(IS_SYMLINK "${_file}")
        file(REMOVE "${_file}")
        file(COPY_FILE "${BRENVALE_JUCE_MODULES_SOURCE}/${_relative}" "${_file}")
      endif()
    endforeach()

    execute_process(COMMAND "${BRENVALE_PATCH_PROGRAM}" -p1 --forward --batch --no-backup-if-mismatch -i "${_patch}"
                    WORKING_DIRECTORY "${BRENVALE_JUCE_MODULES}"
                    RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
      file(REMOVE_RECURSE "${_brenvale_juce_root}")
      message(FATAL_ERROR "${_patch} does not apply to ${BRENVALE_JUCE_MODULES_SOURCE}:\n${_output}")
    endif()
  endforeach()

  file(WRITE "${_brenvale_stamp_file}" "${_brenvale_stamp_text}")
endif()

# What Debian's JUCEConfig.cmake does, on the mirror.
include("${BRENVALE_JUCE_PACKAGE_DIR}/LV2_HELPER.cmake")
if(NOT TARGET juce::juceaide)
  add_executable(juce::juceaide IMPORTED)
  set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${BRENVALE_JUCEAIDE}")
endif()
set(JUCE_MODULES_DIR "${BRENVALE_JUCE_MODULES}" CACHE INTERNAL "The path to JUCE modules")
include("${BRENVALE_JUCE_PACKAGE_DIR}/JUCEModuleSupport.cmake")
include("${BRENVALE_JUCE_PACKAGE_DIR}/JUCEUtils.cmake")

file(GLOB _brenvale_juce_module_dirs LIST_DIRECTORIES TRUE "${BRENVALE_JUCE_MODULES}/juce_*")
foreach(_module_dir IN LISTS _brenvale_juce_module_dirs)
  if(IS_DIRECTORY "${_module_dir}")
    juce_add_module("${_module_dir}" ALIAS_NAMESPACE juce)
  endif()
endforeach()
