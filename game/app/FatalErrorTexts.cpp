// The eleven built-in fatal-error texts per language. They are built into the program so that the
// box works before, and without, any resource package.
#include "app/FatalErrorBox.h"

namespace
{
// The position in this array is the label number, shared with the four text tables below and with
// the numbers FindFatalErrorLabel returns, so an entry can only be moved or added in all of them
// together. These are lookup names rather than display text, which is why label 3 names Direct3D
// here while its text speaks of OpenGL.
const char* const kLabelNames[kFatalErrorLabelCount] = {
    "Label_OutOfSystemMemoryCloseApplications",
    "Label_OutOfVideoMemoryReduceQuality",
    "Label_UnableToLoadContent",
    "Label_UnableToInitialiseDirect3D",
    "Label_UnableToStartGame",
    "Label_ErrorWhileCreatingVideoResources",
    "Label_EncounteredCriticalError",
    "Label_UnableToResetDirect3DDevice",
    "Label_UnableToInitialiseSteam",
    "Label_UnknownError",
    "Label_NeedLogonToSteam",
};

// Language 1. Neighbouring literals without a comma between them join into one entry, as in label
// 1, whose text runs over two source lines. A comma lost between entries would merge two messages,
// move the later ones down by one label and leave the last pointer null, and the fixed array size
// would still compile.
const char16_t* const kEnglish[kFatalErrorLabelCount] = {
    u"Out of system memory.\nPlease try closing some applications and restart the game.",
    u"Out of video memory.\nPlease try closing some applications and restart the game. Also\n"
    u"try reducing your quality settings if this problem keeps occurring.",
    u"Unable to load the game content.\nPlease try reinstalling the game.",
    u"Unable to initialise OpenGL.\nPlease try reinstalling OpenGL.",
    u"Unable to start the game.\nThe detected video hardware does not meet the minimum requirements.",
    u"Encountered a problem while creating video resources.\nPlease restart the game.",
    u"Encountered a critical error while rendering.\nPlease restart the game.",
    u"Unable to reset the OpenGL device.\nPlease restart the game.",
    u"Unable to initialize Vellmoor online services.\nPlease make sure your Vellmoor online services client "
    u"is running.",
    u"An unknown error has occurred.",
    u"You need to be logged into Vellmoor online services in either offline or online mode.",
};

// Language 2. The accented letters are written directly in the char16_t literals, so the compiler
// has to read this source in the encoding it was saved in, or the messages come out garbled.
const char16_t* const kFrench[kFatalErrorLabelCount] = {
    u"Mémoire système saturée.\nVeuillez fermer certaines applications et relancer le jeu.",
    u"Mémoire vidéo saturée.\nVeuillez fermer certaines applications et relancer le jeu. Si le\n"
    u"problème persiste, essayez de baisser les paramètres de qualité.",
    u"Chargement du contenu du jeu impossible.\nEssayez de réinstaller le jeu.",
    u"Lancement de OpenGL impossible.\nEssayez de réinstaller OpenGL.",
    u"Lancement du jeu impossible.\nLe matériel vidéo détecté ne correspond pas à la configuration minimale "
    u"requise.",
    u"Un problème est survenu pendant la création de ressources graphiques.\nVeuillez relancer le jeu.",
    u"Erreur critique survenue pendant le rendu.\nVeuillez relancer le jeu.",
    u"Réinitialisation du périphérique OpenGL impossible.\nVeuillez relancer le jeu.",
    u"Initialisation de Vellmoor online services impossible.\nAssurez-vous que le client Vellmoor online "
    u"services est activé.",
    u"Une erreur inconnue est survenue.",
    u"Vous devez être connecté à Vellmoor online services, en mode hors ligne ou en ligne.",
};

// Language 3. Line breaks are part of each text and may differ between languages: label 1 takes
// four lines here and three in English.
const char16_t* const kGerman[kFatalErrorLabelCount] = {
    u"Kein Systemspeicher mehr.\nBitte schließe einige Anwendungen und starte das Spiel neu.",
    u"Kein Grafikspeicher mehr.\nBitte schließe einige Anwendungen und starte das Spiel neu.\n"
    u"Sollte das Problem weiter auftreten, stelle bitte mal eine\ngeringere Grafikqualität ein.",
    u"Kann den Spielinhalt nicht laden.\nBitte versuche, das Spiel neu zu installieren.",
    u"Kann OpenGL nicht initialisieren.\nBitte versuche, OpenGL neu zu installieren.",
    u"Kann Spiel nicht starten.\nDie entdeckte Hardware erfüllt nicht die Mindestvoraussetzungen.",
    u"Bei der Erstellung der Videoressourcen ist ein Problem aufgetreten.\nBitte starte das Spiel neu.",
    u"Kritischer Fehler beim Rendern.\nBitte starte das Spiel neu.",
    u"Kann das OpenGL-Gerät nicht zurücksetzen.\nBitte starte das Spiel neu.",
    u"Kann Vellmoor online services nicht initialisieren.\nBitte vergewissere dich, dass der "
    u"Vellmoor-online-services-Client läuft.",
    u"Ein unbekannter Fehler ist aufgetreten.",
    u"Du musst bei Vellmoor online services entweder im Offline- oder Onlinemodus eingeloggt sein.",
};

// Language 4, the last index that kTables holds. Another language needs its own table, an entry in
// kTables and a larger kFatalErrorLanguageCount.
const char16_t* const kSpanish[kFatalErrorLabelCount] = {
    u"Falta memoria de sistema.\nIntenta cerrar algunas aplicaciones y reinicia el juego.",
    u"Falta memoria de vídeo.\nIntenta cerrar algunas aplicaciones y reinicia el juego.\n"
    u"Reduce los ajustes de calidad si el problema continúa.",
    u"Imposible cargar el contenido del juego.\nIntenta instalar de nuevo el juego.",
    u"Imposible inicializar OpenGL.\nIntenta instalar de nuevo OpenGL.",
    u"Imposible iniciar el juego.\nEl hardware de vídeo detectado no cumple con los requisitos mínimos.",
    u"Se ha producido un problema al crear recursos de vídeo.\nReinicia el juego.",
    u"Se ha producido un error crítico al renderizar.\nIntenta reiniciar el juego.",
    u"Imposible reiniciar el dispositivo de OpenGL.\nIntenta reiniciar el juego.",
    u"Imposible inicializar Vellmoor online services.\nAsegúrate de que el cliente de Vellmoor online "
    u"services esté en ejecución.",
    u"Se ha producido un error desconocido.",
    u"Tienes que conectarte a Vellmoor online services en el modo online u offline.",
};

// Index 0 (Dutch) has no texts.
const char16_t* const* const kTables[kFatalErrorLanguageCount] = {nullptr, kEnglish, kFrench, kGerman, kSpanish};
} // namespace

// Replaces whatever out held and reports no failure, so the caller has a printable text even for
// bad indices. Language 3 with label 9 gives the German unknown-error text;
// FormatFatalErrorMessage then puts the code in front of it, as in "E2500: " for code 2500, which
// falls to label 9.
void GetFatalErrorText(WideString& out, int32_t language, int32_t label)
{
    // The order matters: the language range is checked before kTables is read, so 5 or -1 stops
    // there, and language 0 stops at its null table. Single entries are not tested for null, so
    // each table has to fill all of its label positions.
    const bool known = language >= 0 && language < kFatalErrorLanguageCount && kTables[language] != nullptr &&
                       label >= 0 && label < kFatalErrorLabelCount;
    // Only the chosen branch is evaluated, so the table is not indexed when either number is out
    // of range.
    out = WideString(known ? kTables[language][label] : u"<null>");
}

// Returns a pointer to a string literal, which stays valid for the whole run and must not be
// freed.
const char* GetFatalErrorLabelName(int32_t label)
{
    // A bad label gives an empty string rather than null or the "<null>" of GetFatalErrorText, so
    // a caller can test the first character: 10 is the last label with a name, and 11 gives the
    // empty string.
    return label >= 0 && label < kFatalErrorLabelCount ? kLabelNames[label] : "";
}
