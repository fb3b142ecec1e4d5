# With ZORV_SANITIZE, every target compiles and links with ASan and UBSan, and any
# finding stops the process. ZORV_FUZZ adds libFuzzer's coverage instrumentation.
if(ZORV_SANITIZE OR ZORV_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZORV_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
