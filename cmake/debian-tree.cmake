# Run by CPack on the staged tree before it makes the Debian package
# (CPACK_PRE_BUILD_SCRIPTS): turns the plain install into what a Debian
# package holds. Compressed manual pages, a machine-readable copyright file
# and changelog.gz under share/doc, and the zsh completion where Debian's zsh
# looks for packages' functions.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")

# -n leaves out the name and time stamp, so the same input makes the same file.
function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9nf ${path}: ${status}")
  endif()
endfunction()

file(GLOB_RECURSE pages "${root}/share/man/*.1")
foreach(page ${pages})
  gzip_file("${page}")
endforeach()

file(MAKE_DIRECTORY "${doc}")
configure_file("${CPACK_GIT_CMSG_SOURCE_DIR}/cmake/debian/changelog.in" "${doc}/changelog" @ONLY)
gzip_file("${doc}/changelog")

# The copyright file in the machine-readable format, from LICENSE: the holder
# from its copyright line, the terms as the licence paragraph (each line
# indented by one space, an empty line written as " .").
file(READ "${CPACK_GIT_CMSG_SOURCE_DIR}/LICENSE" text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${text}")
set(holder "${CMAKE_MATCH_1}")
string(FIND "${text}" "Permission is hereby granted" start)
string(SUBSTRING "${text}" ${start} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
# The libraries linked into the binary bring their own notices, which must
# travel with it: each one's Debian copyright file, as its package has it,
# beside ours under linked/, named after the library.
set(linked_comment "")
foreach(archive ${CPACK_GIT_CMSG_LINKED_ARCHIVES})
  get_filename_component(real "${archive}" REALPATH)
  get_filename_component(library "${real}" NAME_WE)
  execute_process(COMMAND dpkg-query -S "${real}" OUTPUT_VARIABLE owner RESULT_VARIABLE status)
  string(REGEX MATCH "^[^:,]+" owner "${owner}")
  if(NOT status EQUAL 0 OR NOT EXISTS "/usr/share/doc/${owner}/copyright")
    message(FATAL_ERROR "no package's copyright file for ${real}, which is linked in")
  endif()
  file(MAKE_DIRECTORY "${doc}/linked")
  configure_file("/usr/share/doc/${owner}/copyright" "${doc}/linked/${library}" COPYONLY)
  string(APPEND linked_comment
    "\n ${library}: /usr/share/doc/${CPACK_PACKAGE_NAME}/linked/${library}")
endforeach()
if(linked_comment)
  set(linked_comment "Comment: The binary has these libraries linked in; their copyright and licence notices are in these files:${linked_comment}\n")
endif()
file(WRITE "${doc}/copyright"
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: ${CPACK_PACKAGE_NAME}\n"
  "Source: ${CPACK_DEBIAN_PACKAGE_HOMEPAGE}\n"
  "${linked_comment}"
  "\n"
  "Files: *\n"
  "Copyright: ${holder}\n"
  "License: Expat\n"
  " ${terms}\n")

# A GIT_CMSG_STATIC build is static on purpose, for systems without a
# matching C library.
set(overrides "")
if(CPACK_GIT_CMSG_STATIC)
  string(APPEND overrides "${CPACK_PACKAGE_NAME}: statically-linked-binary [usr/bin/git-cmsg]\n")
endif()
if(overrides)
  file(WRITE "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}" "${overrides}")
endif()

# Debian's zsh reads /usr/share/zsh/vendor-completions, not site-functions.
set(zsh "${root}/share/zsh")
file(MAKE_DIRECTORY "${zsh}/vendor-completions")
file(RENAME "${zsh}/site-functions/_git-cmsg" "${zsh}/vendor-completions/_git-cmsg")
file(REMOVE_RECURSE "${zsh}/site-functions")
