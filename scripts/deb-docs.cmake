# Run by CPack on the staged files before it builds the package: the Debian
# changelog is written for the package's version, and it, the man page and
# the README are compressed with gzip -9n, as Debian keeps them.  Its date
# is SOURCE_DATE_EPOCH's when that is set (scripts/build-deb sets it from
# the last commit), so one source builds the same package again.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# zav_debian_changelog(<docdir>): the changelog in docdir from its
# template, its time stamp that of its entry.  The package has no Debian
# revision, so it is native and its changelog is "changelog", not
# "changelog.Debian".
function(zav_debian_changelog docdir)
  set(zav_maintainer ${CPACK_DEBIAN_PACKAGE_MAINTAINER})
  if(NOT zav_maintainer)
    set(zav_maintainer ${CPACK_PACKAGE_CONTACT})
  endif()
  string(TIMESTAMP zav_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP epoch "%s" UTC)
  set(changelog ${docdir}/changelog)
  configure_file(${CPACK_ZAV_CHANGELOG_TEMPLATE} ${changelog} @ONLY)
  execute_process(COMMAND touch -d @${epoch} ${changelog} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "touch ${changelog} failed")
  endif()
endfunction()

file(GLOB docdir LIST_DIRECTORIES true
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/${CPACK_PACKAGE_NAME})
list(LENGTH docdir found)
if(NOT found EQUAL 1)
  message(FATAL_ERROR "no single share/doc/${CPACK_PACKAGE_NAME} among the staged files: ${docdir}")
endif()
zav_debian_changelog(${docdir})
file(GLOB_RECURSE docs
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/*.1
     ${docdir}/README.md ${docdir}/changelog)
foreach(doc ${docs})
  execute_process(COMMAND gzip -9nf ${doc} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${doc} failed")
  endif()
endforeach()
