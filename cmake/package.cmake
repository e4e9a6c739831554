# The Debian package: `cpack -G DEB` in the build directory.
#
# Depends is git plus what dpkg-shlibdeps finds for the binary: libc for the
# usual build (utf8proc, libedit with libtinfo and libbsd, libstdc++ and libgcc
# are linked in), nothing for a GIT_CMSG_STATIC build, and the shared utf8proc
# or libedit runtime whenever the binary needs it (where their static archives
# are missing).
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
get_property(CPACK_GIT_CMSG_EDIT_LINKED_IN GLOBAL PROPERTY GIT_CMSG_EDIT_LINKED_IN)
# Their copyright and licence notices go into the package with the binary.
get_property(CPACK_GIT_CMSG_LINKED_ARCHIVES GLOBAL PROPERTY GIT_CMSG_LINKED_ARCHIVES)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${GIT_CMSG_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS git)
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
