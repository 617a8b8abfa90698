if(VARDBRO_SANITIZE)
  set(VARDBRO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                              -fno-omit-frame-pointer)
  add_compile_options(${VARDBRO_SANITIZER_FLAGS})
  add_link_options(${VARDBRO_SANITIZER_FLAGS})
endif()
