# The Debian package: `cpack -G DEB` in the build directory.
#
# Depends is git, what dpkg-shlibdeps finds for the binary (libc for the usual
# build, where libstdc++ and libgcc are linked in; nothing for a
# GIT_CMSG_STATIC build, which has everything linked in) and, since the
# program loads libedit and utf8proc (on a terminal; utf8proc also for an
# option error) by their sonames, where dpkg-shlibdeps cannot see them, the
# packages that provide those, at the versions their shlibs files ask for.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME git-cmsg)
set(CPACK_PACKAGE_VENDOR git-cmsg)
set(CPACK_PACKAGE_CONTACT "git-cmsg maintainers <${GIT_CMSG_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "write a conventional commit message by answering questions, and commit")
set(CPACK_PACKAGE_DESCRIPTION
  "git cmsg asks six questions on the console (in Chinese): the commit type,\n\
the scope, a subject and, optionally, a body, a breaking-change note and the\n\
issues it closes. From the answers it composes a conventional commit message,\n\
type(scope): subject with body and footers, and records the commit with\n\
git commit -F.")
set(CPACK_STRIP_FILES ON)
# Compressed manual pages, copyright, changelog.gz: see the script.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian-tree.cmake)
set(CPACK_GIT_CMSG_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_GIT_CMSG_STATIC ${GIT_CMSG_STATIC})
# Their copyright and licence notices go into the package with the binary.
get_property(CPACK_GIT_CMSG_LINKED_ARCHIVES GLOBAL PROPERTY GIT_CMSG_LINKED_ARCHIVES)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GIT_CMSG_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
get_property(loaded_sonames GLOBAL PROPERTY GIT_CMSG_LOADED_SONAMES)
file(GLOB shlibs_files /var/lib/dpkg/info/*.shlibs)
foreach(soname IN LISTS loaded_sonames)
  # libedit.so.2 -> "libedit 2", the form of a shlibs line.
  string(REGEX REPLACE "^(.*)\\.so\\.([^.]+)$" "\\1 \\2" shlib "${soname}")
  set(depends "")
  foreach(shlibs IN LISTS shlibs_files)
    file(STRINGS ${shlibs} lines REGEX "^${shlib} ")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^${shlib} +" "" depends "${line}")
      break()
    endforeach()
    if(depends)
      break()
    endif()
  endforeach()
  if(depends)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${depends}")
  endif()
endforeach()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The source release: `cpack --config CPackSourceConfig.cmake -G TGZ` makes
# git-cmsg-VERSION.tar.gz from the source tree, less the repository, build
# trees and editor caches.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
string(REGEX REPLACE "([][+.*()^$?|\\{}])" "\\\\\\1" source_re "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_IGNORE_FILES
  "^${source_re}/\\.git$" "^${source_re}/\\.git/" "^${source_re}/build[^/]*/"
  "^${source_re}/\\.cache/" "^${source_re}/compile_commands\\.json$")
if(NOT PROJECT_BINARY_DIR STREQUAL PROJECT_SOURCE_DIR)
  string(REGEX REPLACE "([][+.*()^$?|\\{}])" "\\\\\\1" binary_re "${PROJECT_BINARY_DIR}")
  list(APPEND CPACK_SOURCE_IGNORE_FILES "^${binary_re}/")
endif()
# CPack reads the list back from a CMake script: each backslash must be doubled
# there to stay one in the expressions.
string(REPLACE "\\" "\\\\" CPACK_SOURCE_IGNORE_FILES "${CPACK_SOURCE_IGNORE_FILES}")

include(CPack)
