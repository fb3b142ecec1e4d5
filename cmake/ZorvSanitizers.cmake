# With ZORV_SANITIZE, every target compiles and links with ASan and UBSan, and any
# finding stops the process. ZORV_FUZZ adds libFuzzer's coverage instrumentation.
# UBSan's vptr check is left out: it reads the type information of each polymorphic
# class it meets, zorv_string's among them, which the string library does not export
# (the platform's library promises its operations, not its type information).
if(ZORV_SANITIZE OR ZORV_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize=vptr)
endif()
if(ZORV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
