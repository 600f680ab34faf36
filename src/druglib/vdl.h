/* The drug-database library (libvdl.so): the C interface that drugdesk links at load time.
 *
 * CALLING AND TEXT CONVENTIONS
 * - Plain C calling convention; every integer is a 32-bit signed int, handles included.
 * - Text goes in as a zero-terminated 8-bit string in Windows-1252. A string that is valid UTF-8 and
 *   not plain ASCII is read as UTF-8 instead, so a caller passing UTF-8 is understood too.
 * - A text answer is a zero-terminated Windows-1252 string owned by the library. It stays valid until
 *   the next call of any VDL_ function: copy it at once. Characters without a Windows-1252 byte come
 *   out as '?' (the product sheet has none: it is pure ASCII, see VDL_Doc).
 * - Answers never contain a tab or a line end inside a field: those are turned into blanks.
 * - The library is meant for one thread; calls from several threads are serialised.
 * - A process using the library needs nothing else started (no Qt application object is required).
 *
 * FIXED ANSWERS
 *   "Fin d'exploitation."  no database is open (VDL_GetDataBaseName).
 *   "Pas de réponse"       nothing to answer (unknown product, no generic, no alert).
 *   "Pas d'interaction."   no interaction reaches the level asked (VDL_Iam1).
 *
 * WHERE THE DATABASES LIVE
 * The doctor builds the database by importing the public drug database files (BDPM) of the French
 * medicines agency with `vdl-import FOLDER` or `drugdesk --import-bdpm FOLDER` (see README.md here).
 *   "VCD": the file named by the environment variable PRAXO_DRUGDB, else drugs.sqlite in the practice
 *          folder ($PRAXO_HOME, default ~/Praxo).
 *   "TVS": a second database file, when the practice installs one: PRAXO_DRUGDB_TVS, else
 *          drugs-tvs.sqlite in the practice folder. It is built by the same import, given that path.
 * The files are opened read-only; an import replaces the file atomically, so a running companion keeps
 * reading the database it opened until it calls VDL_Ini again.
 *
 * PRODUCT CODES AND CODE LISTS
 * A product code is the 7-digit CIP7 code of a presentation. A code list is product codes written one
 * after the other without separator; a trailing part shorter than 7 characters is ignored.
 */
#ifndef PRAXO_VDL_H
#define PRAXO_VDL_H

#include <stdint.h>

#if defined(__GNUC__)
#define VDL_API __attribute__((visibility("default")))
#else
#define VDL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the database "VCD" or "TVS" (letter case ignored), closing the one open before. Any other
 * name, or a missing, unreadable or foreign file, leaves no database open. Returns 1 when open, else 0. */
VDL_API int32_t VDL_Ini(const char *base);

/* Closes the database. Profiles and checks are kept (they do not depend on the database). */
VDL_API void VDL_Close(void);

/* The open database's name, "Base publique des médicaments du dd/mm/yyyy" (the date of the agency's
 * files), followed by " (échantillon)" for the sample BDPM files shipped with Praxo, then " — " and the
 * clinical tables the checks rest on: "tables cliniques : échantillon livré avec Praxo" when they are the
 * curated sample shipped with Praxo, "tables cliniques : <title>, <edition>" when the practice supplied
 * them, or, when they come from several sources, each source after the names of its tables
 * ("tables cliniques : interactions : <title>, <edition> ; classes, insuffisance rénale, grossesse,
 * allergies : échantillon livré avec Praxo"). "Fin d'exploitation." when no database is open. */
VDL_API const char *VDL_GetDataBaseName(void);

/* The clinical tables of the open database, one line each ended by LF, four tab-separated fields:
 *   1 the table's file name ("praxo-interactions.tsv"...);
 *   2 "échantillon" for the curated sample shipped with Praxo, "cabinet" for a table of the practice,
 *     "inconnue" for a database imported before the tables stated their source;
 *   3 the table's title and 4 its edition, as its "source" line gives them.
 * While any of the five check tables (classes, interactions, renal limits, pregnancy, allergy terms) is
 * not the practice's own, the checks cover only the substances that table names.
 * An empty string when no database is open. */
VDL_API const char *VDL_GetClinicalTables(void);

/* Name search. Call with mode 1, maxLines 64, options 0.
 * The search ignores letter case and accents (é, è, ê, ë, ï, œ... are compared as E, I, OE...).
 * Answer: one marketed presentation a line, each line ended by LF, at most maxLines lines (64 when
 * maxLines <= 0, at most 1000); first the names starting with the text, then those containing it
 * elsewhere, each group in alphabetical order of name, then of presentation. Layout of a line
 * (positions counted from 1):
 *   1 to 8    the CIS code (8 digits, the specialty)
 *   9 to 15   the CIP7 product code (7 digits, the presentation)
 *   16        a blank
 *   17 to the first ":"   the product name (the agency's "dénomination"), then ": " and the presentation.
 *   e.g. "900000619006101 IBUDÉMO 400 mg, comprimé pelliculé: plaquette(s) PVC aluminium de 30 comprimé(s)"
 * Presentations no longer marketed (abrogated, withdrawn from the market, or of a specialty "Non
 * commercialisée") are answered only when no marketed one matches; their presentation then starts with
 * their state in square brackets: "...: [Présentation abrogée] plaquette(s) ...".
 * Several lines may carry the same name (one specialty, several presentations): the presentation tells
 * them apart.
 * An empty string when nothing matches, the text is blank, no database is open or mode is not 1.
 * options is reserved: pass 0. */
VDL_API const char *VDL_GetProducts(const char *text, int32_t mode, int32_t maxLines, int32_t options);

/* Selects a product. Answers its 13-digit CIP13 code, or "Pas de réponse" for an unknown code. */
VDL_API const char *VDL_Cip(const char *code);

/* The product sheet. Call with kind 2 (HTML) and section 0 (whole sheet) or 8 (dosage section only).
 * Answer: a complete HTML page in pure ASCII (every other character as a numeric reference such as
 * "&#233;"), lines ended by LF, so that it reads the same whether saved as Windows-1252 or UTF-8. The
 * whole sheet holds, from the database: the name and the selected presentation; identification (form,
 * routes, holders, authorisation status, procedure and date, marketing, shortage status, reinforced
 * monitoring, ATC code, CIS); the composition; every presentation with its codes, state, reimbursement
 * rate, prices and reimbursable indications; prescribing and dispensing conditions; the generic group
 * with its members; the agency's important information and the health authority's opinions when there
 * are any; the dosage text of our clinical tables when they have one for the product (section id
 * "posologie"), which also says that the agency's files hold neither dosage nor indications and links
 * to the product's page on the agency's public drug database site
 * (https://base-donnees-publique.medicaments.gouv.fr/extrait.php?specid= followed by the CIS code); and
 * at the end the source: the agency (ANSM), the update date of its files, and each clinical table's
 * title and edition.
 * With section 8 the page holds the name, the dosage section and the source only.
 * "Pas de réponse" for an unknown product, another kind, or no open database. */
VDL_API const char *VDL_Doc(const char *code, int32_t kind, int32_t section);

/* A generic of the product's generic group: a member of type 1 (generic) or 4 (substitutable generic)
 * other than the product itself, a marketed one with an active presentation first.
 * Answer: seven tab-separated fields, no line end:
 *   1 group id; 2 group label; 3 the product's own type in the group (0 reference, 1 generic,
 *   2 generic by dosage complementarity, 4 substitutable generic); 4 the generic's name;
 *   5 the generic's CIP7 (empty when it has no active presentation); 6 its CIS; 7 its type.
 * "Pas de réponse" when the product is in no group, its group has no such generic, or it is unknown. */
VDL_API const char *VDL_GetCIPGenGroup(const char *code);

/* The product's common name as a prescription writes it: the substance, its strength and the
 * pharmaceutical form, built from the agency's files alone.
 * - A product of a generic group whose composition holds one active moiety: the common-name part of the
 *   group label (before " - "), then ", " and the form ("METFORMINE (CHLORHYDRATE DE) 1000 mg, comprimé
 *   pelliculé sécable").
 * - Any other: for each link number of the composition, the "FT" line when there is one, else the "SA"
 *   line, its substance and dosage (a decimal part made only of zeros dropped: "125,00 mg" gives "125 mg"),
 *   joined by " + ", then ", " and the form ("AMOXICILLINE ANHYDRE 1000 mg + ACIDE CLAVULANIQUE 125 mg,
 *   poudre pour suspension buvable").
 * The form is the specialty's pharmaceutical form as the agency's specialty file gives it (without the
 * container the product's name may add: "en sachet-dose").
 * "Pas de réponse" for an unknown product, no open database, or a product with neither composition nor
 * group. The brand is not part of the answer: it is the caller's to add. */
VDL_API const char *VDL_GetCommonName(const char *code);

/* Creates a patient profile: sex "M" or "F", age in years, height in cm, weight in kg (each 0 when not
 * known; no check uses them yet), weeks of pregnancy (0: not pregnant), creatinine clearance in ml/min
 * (0 or less: not known). Returns a new
 * handle (1 and up); handles are never given twice in a run. */
VDL_API int32_t VDL_CreatePatient(const char *sex, int32_t age, int32_t height, int32_t weight,
                                  int32_t pregnancyWeeks, float clearance);

/* Recognises one allergy line as the doctor wrote it ("Allergie à la pénicilline (urticaire)").
 * Answer: three tab-separated fields; the first 8 characters are the allergy code:
 *   "Tnnnnnnn" a term of our allergy table ("pénicilline" -> the class PÉNICILLINES),
 *   "Annnnnnn" a substance or class named in our clinical tables,
 *   "Snnnnnnn" a substance of the agency's compositions (its substance code),
 *   "Bnnnnnnn" a brand: the name of specialties before their dosage ("allergie Augmentin"), standing
 *              for the substances of every specialty of that name,
 *   "Unnnnnnn" nothing recognised: the line is kept under this code (the same line gets the same code
 *              for the whole run), so that a profile given it reports the allergy as not checked;
 *   "00000000" a blank line (then "Pas de réponse" in the third field);
 * then what was recognised (for "U", the line), then what it stands for ("allergie non reconnue, non
 * vérifiée" for "U"). The name of most words found in the line wins; on equal words a term, then a
 * name of our tables, then a substance, then a brand. One line gives one code. */
VDL_API const char *VDL_GetAllergySubstances(const char *line);

/* Adds an allergy code (the first 8 characters of a VDL_GetAllergySubstances answer) to a profile,
 * unrecognised lines ("U") included. extra is ignored (pass "NULL"). Returns 1 when added; 0 for an
 * unknown profile or the code "00000000". */
VDL_API int32_t VDL_SetPatientAllergies(int32_t profile, const char *code, const char *extra);

/* Releases every profile (pass 1). Checks already made keep the profile they were made with. */
VDL_API void VDL_ReleaseAllPatients(int32_t all);

/* Makes a prescription check of a code list for a profile; pass 1 and 0 as the last two arguments
 * (reserved). The last product of the list is the one being added: the alert calls concern it.
 * Returns the check handle, or 0 when the profile handle is unknown (released or never made): the
 * caller must then not add the product as checked. */
VDL_API int32_t VDL_CreateOrdo(int32_t profile, const char *codes, int32_t reserved1, int32_t reserved2);

/* Releases every check. */
VDL_API void VDL_ReleaseAllOrdos(void);

/* Interactions between the product `code` and the other products of the code list (`code` itself is
 * taken out of the list once; products of the same specialty are not compared).
 * Each product holds the substances of its composition and their classes; an interaction of our table
 * joins two such protagonists and holds in both directions. level: 2, 4, 6 or 8; an interaction
 * counts when its level is at or above it (8 "Contre-indication", 6 "Association déconseillée",
 * 4 "Précaution d'emploi", 2 "A prendre en compte"). A pair listed at several levels (depending on
 * dose) counts at its highest.
 * Answer: "Pas d'interaction.", or one record of twelve tab-separated fields numbered from 0, field 11
 * ended by LF, describing the strongest interaction found (the first in list order on a tie):
 *   0 level (2, 4, 6, 8); 1 level label; 2 the protagonist held by `code`; 3 the protagonist held by
 *   the other product; 4 the risk; 5 what to do; 6 CIP7 of `code`; 7 its name; 8 CIP7 of the other
 *   product; 9 its name; 10 how many interactions reach the level; 11 the clinical tables used.
 *   Fields 2, 3 and 4 read as a sentence: "Contre-indication: SIMVASTATINE-CLARITHROMYCINE: Risque ...".
 * When the check cannot be made (no database open, or a product of the call absent from the open
 * database) the answer is also a record, with level 0 and label "Vérification impossible", so that an
 * unchecked product is not taken for a safe one. */
VDL_API const char *VDL_Iam1(int32_t level, const char *code, const char *codes);

/* The alerts below (kidney, pregnancy, allergies, and the repeated substance after them) concern the
 * last product of the check's code list.
 * Kidney: the profile's clearance (when above 0) is below the limit of a substance or class of the
 * product in our renal table. Answer: "Pas de réponse", or one line naming the product, the
 * substance, the limit and the patient's clearance. At the limit itself there is no alert. */
VDL_API const char *VDL_GetAlertOnInsuffRenale(int32_t ordo);

/* The kidney limit of the last product of the check's code list, whatever the profile's clearance: for a
 * caller whose patient has no known clearance, to say that the limit could not be checked. Answer:
 * "Pas de réponse" when no substance or class of the product is in our renal table, else one line naming
 * the product, the substance or class of the highest limit, the limit and its note. */
VDL_API const char *VDL_GetRenalLimit(int32_t ordo);

/* Pregnancy: the profile's weeks are above 0 and a substance or class of the product is contraindicated
 * in pregnancy in our table from that week on (most from week 1). Answer as above. */
VDL_API const char *VDL_GetAlertOnPregnancy(int32_t ordo);

/* Allergies: a substance or class of the product matches one of the profile's allergy codes. Answer as
 * above: the product's name, " : ", then one part per allergy, separated by " ; ": "allergie « X » (what
 * in the product matched)" for an allergy found in the product, and "allergie non reconnue, non
 * vérifiée : « line »" for every allergy line given a "U" code, which could not be checked against any
 * product. So a profile holding an unrecognised allergy never answers "Pas de réponse". */
VDL_API const char *VDL_GetAlertOnAllergies(int32_t ordo);

/* The same active substance twice: the last product of the check's code list holds an active substance
 * of a product before it in the list (the same product given twice included). Substances are compared as
 * the composition names them, every line of a moiety counting ("FT" base and "SA" salt alike), without the
 * words of salts, water or base: CHLORHYDRATE DE METFORMINE meets METFORMINE BASE, BÉSILATE D'AMLODIPINE
 * meets AMLODIPINE. Products absent from the database are left out (the interaction check reports them).
 * Answer: "Pas de réponse", or three tab-separated fields, no line end: 1 the substance as the last
 * product's composition names it ("FT" line, else "SA"); 2 the last product's name; 3 the name of the
 * first product before it holding that substance. */
VDL_API const char *VDL_GetAlertOnDuplicateSubstance(int32_t ordo);

#ifdef __cplusplus
}
#endif

#endif /* PRAXO_VDL_H */
