#!/usr/bin/env bash
# Brings the English catalogue up to date with the texts the code marks for translation:
# Qt's lupdate adds every new text and drops the ones no longer used, then each new text is
# given itself as its English translation, as every entry of the catalogue has. Running it
# twice changes nothing the second time.
#
# Usage: scripts/update-translations.sh
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo"

MORVANDE_SETUP_BUILD=0 "$repo/scripts/setup.sh"
lupdate="$(command -v lupdate || true)"
[ -n "$lupdate" ] || lupdate=/usr/lib/qt5/bin/lupdate

catalogue=src/resources/translations/Morvande_en.ts
"$lupdate" -silent -recursive src -extensions cpp,h,ui -no-obsolete -locations none \
    -target-language en_US -ts "$catalogue"

# A new entry comes as an unfinished translation, empty or guessed from another entry (one
# form per plural for %n): in English it is the source text itself.
perl -0pi -e '
    s{(<source>([^<]*)</source>\s*)<translation type="unfinished">[^<]*</translation>}{$1<translation>$2</translation>}gs;
    s{(<source>([^<]*)</source>\s*)<translation type="unfinished">(\s*(?:<numerusform>[^<]*</numerusform>\s*)+)</translation>}{
        my ($head, $text, $forms) = ($1, $2, $3);
        $forms =~ s{<numerusform>[^<]*</numerusform>}{<numerusform>$text</numerusform>}g;
        "$head<translation>$forms</translation>"
    }gse;
' "$catalogue"

# A counted text is written as its plural ("%Ln anchors"); its singular ("%Ln anchor") is the
# one form no script can guess: a new one whose forms still read alike with a plural noun after
# the count is said here, to be written in the catalogue (" and %Ln more" has one form).
if ! perl -0ne '
    my $ok = 1;
    while (m{<message numerus="yes">\s*<source>([^<]*)</source>\s*<translation>\s*<numerusform>([^<]*)</numerusform>\s*<numerusform>([^<]*)</numerusform>}g) {
        next unless $2 eq $3 && $3 =~ /%L?n(?: [A-Za-z-]+){0,3}?s\b/;
        print STDERR "update-translations.sh: write the singular of \"$1\" in $ARGV\n";
        $ok = 0;
    }
    exit($ok ? 0 : 1);
' "$catalogue"; then
    exit 1
fi

if grep -q 'type="unfinished"' "$catalogue"; then
    echo "update-translations.sh: entries left unfinished in $catalogue" >&2
    exit 1
fi
echo "update-translations.sh: $catalogue is up to date"
