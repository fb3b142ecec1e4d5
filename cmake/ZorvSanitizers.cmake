# With ZORV_SANITIZE, every target compiles and links with ASan and UBSan, and any
# finding stops the process.
if(ZORV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
