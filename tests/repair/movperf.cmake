# Movie writer's kernel-side copy path (mov_test comes from mov.cmake).
mov_test(mov_direct_copy MovDirectCopyTest.cpp)
