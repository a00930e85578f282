/* CTOOL.COM IN OUT [WORDS...]: a C program for DOS built with bcc and its own C library. Prints
 * its arguments, copies the text file IN to OUT with each line numbered and its length, ends it with
 * a summary, reads OUT back, and returns the number of lines copied (or 100 and more for errors). */
#include <stdio.h>
#include <string.h>

static int copy_numbered(in_name, out_name)
char *in_name;
char *out_name;
{
    FILE *in;
    FILE *out;
    char line[128];
    int count;

    in = fopen(in_name, "r");
    if (in == NULL) {
        printf("cannot open %s\n", in_name);
        return -1;
    }
    out = fopen(out_name, "w");
    if (out == NULL) {
        fclose(in);
        printf("cannot create %s\n", out_name);
        return -1;
    }
    count = 0;
    while (fgets(line, sizeof line, in) != NULL) {
        count++;
        line[strcspn(line, "\r\n")] = '\0';
        fprintf(out, "%3d %2d %s\n", count, (int)strlen(line), line);
    }
    fclose(in);
    fprintf(out, "%d lines\n", count);
    fclose(out);
    return count;
}

static void show_file(name)
char *name;
{
    FILE *f;
    char line[128];

    f = fopen(name, "r");
    if (f == NULL) {
        printf("cannot read %s back\n", name);
        return;
    }
    while (fgets(line, sizeof line, f) != NULL) printf("> %s", line);
    fclose(f);
}

int main(argc, argv)
int argc;
char **argv;
{
    int i;
    int lines;

    printf("ctool: %d arguments\n", argc - 1);
    for (i = 1; i < argc; i++) printf("argv[%d] = \"%s\"\n", i, argv[i]);
    if (argc < 3) {
        printf("usage: CTOOL IN OUT [WORDS...]\n");
        return 100;
    }
    lines = copy_numbered(argv[1], argv[2]);
    if (lines < 0) return 101;
    show_file(argv[2]);
    if (fopen("NOSUCH.TXT", "r") == NULL) printf("NOSUCH.TXT: not there\n");
    return lines;
}
