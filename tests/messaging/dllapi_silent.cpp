// An encryption library that says it succeeded and writes nothing: the wait for its file must end.
extern "C" __attribute__((visibility("default"))) int
APICcrypter2(const char *, const char *, const char *, const char *, const char *, const char *, int)
{
    return 0;
}
