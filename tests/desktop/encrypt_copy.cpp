// Writes a password-protected copy of a PDF for the desktop tests:
//   quillmere_encrypt_copy SOURCE.pdf TARGET.pdf PASSWORD
// Exit 0 when written, 1 when MuPDF refused, 2 on a wrong command line.
#include "support/DocumentTestSupport.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillmere_encrypt_copy SOURCE.pdf TARGET.pdf PASSWORD\n");
        return 2;
    }
    if (!QuillmereTest::WriteEncryptedFile(argv[1], argv[2], argv[3])) {
        std::fprintf(stderr, "could not write an encrypted copy of %s\n", argv[1]);
        return 1;
    }
    return 0;
}
