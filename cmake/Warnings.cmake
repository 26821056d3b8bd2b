# Warnings on everywhere; the tree builds clean.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
