# Error-report upload and window: the blob client against a local storage emulator
# (each test process starts its own on 127.0.0.1 and stops it at the end), the
# upload run, and the report window on the offscreen platform.
vr_add_gtest(support_blob_tests
  SOURCES BlobSigningTest.cpp BlobClientTest.cpp BlobTestSupport.cpp
  LIBS vr_support)

vr_add_gtest(support_upload_tests
  SOURCES ErrorReportUploadTest.cpp BlobTestSupport.cpp
  LIBS vr_support)
