# SPDX-License-Identifier: MIT
# Installs the build into a scratch client directory and checks that the
# programs lie side by side there, with the images directory beside them.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(program YarroNetbarUpdate YarroNetbar_Manage)
  if(NOT EXISTS ${PREFIX}/${program} OR IS_DIRECTORY ${PREFIX}/${program})
    file(REMOVE_RECURSE ${PREFIX})
    message(FATAL_ERROR "${program} is not in the client directory")
  endif()
endforeach()
if(NOT IS_DIRECTORY ${PREFIX}/images)
  file(REMOVE_RECURSE ${PREFIX})
  message(FATAL_ERROR "no images directory")
endif()
# The updater's public key lies beside it exactly when the build was given
# one (UPDATE_KEY: the build's YARRO_UPDATE_PUBLIC_KEY).
if(UPDATE_KEY)
  file(READ ${UPDATE_KEY} expected_key)
  file(READ ${PREFIX}/update-key.pem installed_key)
  if(NOT installed_key STREQUAL expected_key)
    file(REMOVE_RECURSE ${PREFIX})
    message(FATAL_ERROR "update-key.pem is not ${UPDATE_KEY}")
  endif()
elseif(EXISTS ${PREFIX}/update-key.pem)
  file(REMOVE_RECURSE ${PREFIX})
  message(FATAL_ERROR "update-key.pem installed by a build given no key")
endif()
file(REMOVE_RECURSE ${PREFIX})
