#!/usr/bin/env python3
"""Writes fondo.svg, the card's background landscape, beside this script.

A dusk valley: a castle on a hill at the left, a lake with a ship in the
middle distance, a tower struck by lightning on a cliff at the right, knights
on the road below the castle and a rider with a mage in the right foreground.
The ridge lines are traced from a fixed seed, so the drawing is always the
same. generar.sh renders the SVG and gives it its painted finish.
"""

import math
import os
import random

ANCHO, ALTO = 1720, 968
rnd = random.Random(1187)


def f(v):
    return f"{v:.1f}".rstrip("0").rstrip(".")


def cresta(x0, x1, y_de, paso=8, rugosidad=0.55, amplitud=60.0, semilla=0):
    """Ridge line by midpoint displacement; y_de(x) gives the mean height."""
    r = random.Random(semilla)
    n = 1
    while (x1 - x0) / n > paso:
        n *= 2
    alt = [0.0] * (n + 1)
    alt[0] = r.uniform(-1, 1) * amplitud
    alt[n] = r.uniform(-1, 1) * amplitud
    tramo, amp = n, amplitud
    while tramo > 1:
        mitad = tramo // 2
        for i in range(mitad, n, tramo):
            alt[i] = (alt[i - mitad] + alt[i + mitad]) / 2 + r.uniform(-1, 1) * amp
        tramo, amp = mitad, amp * rugosidad
    puntos = []
    for i in range(n + 1):
        x = x0 + (x1 - x0) * i / n
        puntos.append((x, y_de(x) + alt[i]))
    return puntos


def cerrado(puntos, fondo=ALTO + 20):
    d = f"M{f(puntos[0][0])} {f(fondo)} "
    d += " ".join(f"L{f(x)} {f(y)}" for x, y in puntos)
    d += f" L{f(puntos[-1][0])} {f(fondo)} Z"
    return d


def colina(cx, cy, ancho, alto):
    def y(x):
        t = (x - cx) / (ancho / 2)
        return cy + alto * (1 - math.exp(-3.2 * t * t)) if abs(t) < 3 else cy + alto
    return y


# --- figures (silhouettes on a local grid, placed with transforms) -----------

CABALLO = (
    "M28 45 C35 38 55 40 68 40 C72 34 76 24 81 19 L83 12 L85 17 L87 13 L88 19 "
    "C92 23 96 29 98 35 C97 38 93 38 90 36 C86 33 82 34 79 40 C77 46 76 52 74 58 "
    "L77 70 L80 82 L83 95 L78 95 L75 84 L70 71 L67 64 L66 75 L68 95 L63 95 L61 76 "
    "L59 65 C50 66 42 66 37 64 L37 76 L40 95 L35 95 L31 78 L30 67 L28 76 L26 95 "
    "L21 95 L22 76 L24 62 C22 57 22 52 23 49 C17 53 13 62 10 74 C9 64 14 52 23 46 Z"
)

JINETE = (
    # torso and leg over the saddle, helmet, cape streaming back
    "M47 42 L50 25 C50 20 53 17 57 17 L58 10 C58 6 61 4 63 5 C66 6 66 10 65 13 "
    "L64 18 C67 20 68 24 67 30 L70 34 L66 36 L63 31 L61 42 L63 50 L59 56 L56 48 Z "
    "M52 22 C44 24 36 30 30 38 C36 37 42 36 48 34 Z"
)

LANZA = "M60 30 L62 -40 L63.4 -40 L61.6 30 Z M61.8 -40 L64 -48 L58.6 -40 Z M62.6 -38 L76 -35 L63 -30 Z"

CABALLERO = (
    # helmet, shoulders, tunic, legs; facing the viewer
    "M10 2 C13 0 17 0 19 2 L20 9 L18 11 L21 13 C24 14 25 17 25 21 L25 34 L22 34 L21 44 "
    "L20 60 L17 60 L15 46 L14 60 L11 60 L10 44 L8 34 L5 34 L5 21 C5 17 6 14 9 13 L12 11 L10 9 Z"
)
ESCUDO = "M-2 18 L10 18 L10 30 C10 36 6 40 4 42 C2 40 -2 36 -2 30 Z"
PICA = "M24 60 L26.5 -10 L28 -10 L26 60 Z M25.6 -10 L27.3 -18 L29 -10 Z"
ESTANDARTE = "M27.2 -8 L44 -6 L40 0 L44 6 L27.4 4 Z"

MAGO = (
    # pointed hood, robe widening to the ground, arm raised to the staff
    "M20 0 C22 6 25 12 27 18 C29 20 30 24 30 28 L34 30 L38 22 L41 24 L36 36 L33 40 "
    "C35 55 38 70 42 84 C32 87 14 87 4 84 C8 70 11 55 13 40 L10 36 C9 28 11 20 15 14 C17 9 19 4 20 0 Z"
)
BACULO = "M39 20 L45 -14 L46.6 -13.6 L40.8 20.4 Z"


def pieza(d, x, y, escala, color, espejo=False, extra=""):
    sx = -escala if espejo else escala
    return (f'<path d="{d}" fill="{color}" transform="translate({f(x)} {f(y)}) '
            f'scale({f(sx)} {f(escala)})" {extra}/>')


# --- castle ------------------------------------------------------------------

def castillo(x, base, color, ventana):
    """A keep between two towers with a curtain wall; x is the keep's centre."""
    partes, luces = [], []

    def almenas(x0, x1, y, alto=10, diente=12):
        d = f"M{f(x0)} {f(y + alto)} "
        cx = x0
        while cx < x1 - 0.1:
            w = min(diente, x1 - cx)
            d += f"L{f(cx)} {f(y)} L{f(cx + w * 0.55)} {f(y)} L{f(cx + w * 0.55)} {f(y + alto)} "
            cx += w
        d += f"L{f(x1)} {f(y + alto)} Z"
        return d

    def torre(cx, ancho, arriba, tejado):
        x0, x1 = cx - ancho / 2, cx + ancho / 2
        partes.append(f"M{f(x0)} {f(base)} L{f(x0)} {f(arriba)} L{f(x1)} {f(arriba)} L{f(x1)} {f(base)} Z")
        if tejado:
            partes.append(f"M{f(x0 - 6)} {f(arriba + 2)} L{f(cx)} {f(arriba - tejado)} "
                          f"L{f(x1 + 6)} {f(arriba + 2)} Z")
            partes.append(f"M{f(cx - 1)} {f(arriba - tejado)} L{f(cx - 1)} {f(arriba - tejado - 18)} "
                          f"L{f(cx + 1)} {f(arriba - tejado - 18)} L{f(cx + 1)} {f(arriba - tejado)} Z")
            partes.append(f"M{f(cx + 1)} {f(arriba - tejado - 18)} L{f(cx + 16)} {f(arriba - tejado - 14)} "
                          f"L{f(cx + 1)} {f(arriba - tejado - 9)} Z")
        else:
            partes.append(almenas(x0 - 3, x1 + 3, arriba - 10, 12, 11))
            partes.append(f"M{f(x0 - 3)} {f(arriba + 2)} L{f(x1 + 3)} {f(arriba + 2)} "
                          f"L{f(x1)} {f(arriba + 8)} L{f(x0)} {f(arriba + 8)} Z")

    # foundations, hidden below the hill's line
    partes.append(f"M{f(x - 172)} {f(base + 110)} L{f(x - 170)} {f(base - 20)} L{f(x + 180)} {f(base - 20)} "
                  f"L{f(x + 182)} {f(base + 110)} Z")
    # curtain wall
    partes.append(f"M{f(x - 150)} {f(base)} L{f(x - 150)} {f(base - 70)} L{f(x + 160)} {f(base - 62)} "
                  f"L{f(x + 160)} {f(base)} Z")
    partes.append(almenas(x - 150, x - 40, base - 80, 10, 12))
    partes.append(almenas(x + 40, x + 160, base - 72, 10, 12))
    torre(x - 150, 40, base - 150, 62)
    torre(x + 160, 36, base - 130, 54)
    torre(x - 78, 30, base - 120, 0)
    torre(x + 92, 30, base - 112, 0)
    torre(x, 76, base - 215, 0)             # keep
    torre(x + 22, 26, base - 262, 70)       # keep's turret
    # lit windows
    for wx, wy, w, h in [(x - 20, base - 190, 7, 14), (x + 8, base - 190, 7, 14), (x - 22, base - 150, 7, 13),
                         (x + 14, base - 148, 6, 12), (x + 20, base - 240, 5, 10), (x - 152, base - 128, 5, 10),
                         (x + 158, base - 110, 5, 10), (x - 6, base - 110, 6, 11), (x - 80, base - 100, 5, 9),
                         (x + 90, base - 92, 5, 9), (x - 110, base - 50, 4, 8), (x + 120, base - 45, 4, 8)]:
        luces.append(f'<rect x="{f(wx)}" y="{f(wy)}" width="{w}" height="{h}" rx="2" fill="{ventana}"/>')
    # gate
    puerta = (f"M{f(x - 14)} {f(base)} L{f(x - 14)} {f(base - 28)} C{f(x - 14)} {f(base - 42)} "
              f"{f(x + 14)} {f(base - 42)} {f(x + 14)} {f(base - 28)} L{f(x + 14)} {f(base)} Z")
    cuerpo = f'<path d="{" ".join(partes)}" fill="{color}"/>'
    return cuerpo, "".join(luces), f'<path d="{puerta}" fill="#ffb347" opacity="0.55"/>'


# --- ship ----------------------------------------------------------------------

def barco(x, y, e, color, vela):
    casco = ("M0 0 C10 12 70 14 96 4 L104 -6 L92 -3 C70 2 30 2 8 -4 L-6 -10 Z "
             "M28 -2 L29 -78 L31 -78 L31 -2 Z M60 -2 L61 -66 L63 -66 L63 -2 Z "
             "M31 -82 L44 -79 L31 -76 Z")
    velas = ("M31 -72 C40 -64 42 -44 40 -26 L31 -24 Z M31 -22 C42 -16 44 -8 42 -4 L31 -4 Z "
             "M63 -60 C71 -52 73 -36 71 -22 L63 -20 Z M63 -18 C72 -12 74 -6 72 -4 L63 -4 Z "
             "M29 -70 L8 -30 L29 -26 Z")
    return (f'<g transform="translate({f(x)} {f(y)}) scale({f(e)})">'
            f'<path d="{velas}" fill="{vela}"/><path d="{casco}" fill="{color}"/></g>')


# --- lightning -----------------------------------------------------------------

def rayo(x0, y0, x1, y1, semilla, ramas=3):
    r = random.Random(semilla)
    pts = [(x0, y0)]
    n = 14
    for i in range(1, n):
        t = i / n
        pts.append((x0 + (x1 - x0) * t + r.uniform(-22, 22), y0 + (y1 - y0) * t + r.uniform(-6, 6)))
    pts.append((x1, y1))
    trazos = ["M" + " L".join(f"{f(a)} {f(b)}" for a, b in pts)]
    for _ in range(ramas):
        i = r.randint(2, n - 5)
        bx, by = pts[i]
        sub = [(bx, by)]
        dx = r.choice([-1, 1]) * r.uniform(12, 26)
        for _ in range(r.randint(3, 6)):
            bx += dx + r.uniform(-10, 10)
            by += r.uniform(10, 26)
            sub.append((bx, by))
        trazos.append("M" + " L".join(f"{f(a)} {f(b)}" for a, b in sub))
    return trazos


def texturado(d, relleno, ident, extra="", oscuras=0.8, claras=0.3):
    """A filled shape with painted mottling: dark and light patches clipped to it."""
    return (f'<path d="{d}" fill="{relleno}" {extra}/>'
            f'<clipPath id="c{ident}"><path d="{d}"/></clipPath>'
            f'<g clip-path="url(#c{ident})">'
            f'<rect width="1720" height="968" filter="url(#manchasOscuras)" opacity="{oscuras}"/>'
            f'<rect width="1720" height="968" filter="url(#manchasClaras)" opacity="{claras}"/></g>')


def pinos(lista, color):
    """Fir trees as stacked, slightly ragged triangles; (x of the trunk, ground y, scale)."""
    trazos = []
    for x, y, e in lista:
        alto = 70 * e
        for i in range(4):
            arriba = y - alto + i * alto * 0.2
            ancho = (8 + i * 6) * e
            abajo = arriba + alto * 0.38
            trazos.append(f"M{f(x)} {f(arriba)} L{f(x + ancho)} {f(abajo)} L{f(x + ancho * 0.35)} {f(abajo - 3 * e)} "
                          f"L{f(x - ancho * 0.35)} {f(abajo - 3 * e)} L{f(x - ancho)} {f(abajo)} Z")
        trazos.append(f"M{f(x - 2 * e)} {f(y - 8 * e)} L{f(x + 2 * e)} {f(y - 8 * e)} L{f(x + 2 * e)} {f(y + 4)} "
                      f"L{f(x - 2 * e)} {f(y + 4)} Z")
    return f'<path d="{" ".join(trazos)}" fill="{color}"/>'


def luz_de_borde(ident, dx, dy, color, opacidad, desenfoque=0.8,
                 region='x="-0.05" y="-0.05" width="1.1" height="1.1"'):
    """Filter that lights the edge of a shape facing away from (dx, dy)."""
    return (f'<filter id="{ident}" {region} color-interpolation-filters="sRGB">\n'
            f' <feOffset in="SourceAlpha" dx="{dx}" dy="{dy}" result="movida"/>\n'
            ' <feComposite in="SourceAlpha" in2="movida" operator="out" result="filo"/>\n'
            f' <feGaussianBlur in="filo" stdDeviation="{desenfoque}" result="filoSuave"/>\n'
            f' <feFlood flood-color="{color}" flood-opacity="{opacidad}"/>\n'
            ' <feComposite in2="filoSuave" operator="in" result="luz"/>\n'
            ' <feMerge><feMergeNode in="SourceGraphic"/><feMergeNode in="luz"/></feMerge>\n'
            '</filter>\n')


def svg():
    o = []
    o.append(f'<svg xmlns="http://www.w3.org/2000/svg" width="{ANCHO}" height="{ALTO}" '
             f'viewBox="0 0 {ANCHO} {ALTO}">')
    o.append("""<defs>
<linearGradient id="cielo" x1="0" y1="0" x2="0" y2="1">
 <stop offset="0" stop-color="#0d1330"/><stop offset="0.22" stop-color="#232a57"/>
 <stop offset="0.40" stop-color="#5a4470"/><stop offset="0.50" stop-color="#b7686a"/>
 <stop offset="0.58" stop-color="#efa15c"/><stop offset="0.64" stop-color="#ffd27f"/>
 <stop offset="1" stop-color="#ffd27f"/></linearGradient>
<radialGradient id="sol" cx="900" cy="520" r="620" gradientUnits="userSpaceOnUse">
 <stop offset="0" stop-color="#fff4c9" stop-opacity="1"/><stop offset="0.12" stop-color="#ffd98a" stop-opacity="0.85"/>
 <stop offset="0.4" stop-color="#f29a55" stop-opacity="0.35"/><stop offset="1" stop-color="#f29a55" stop-opacity="0"/></radialGradient>
<radialGradient id="tormenta" cx="1500" cy="120" r="520" gradientUnits="userSpaceOnUse">
 <stop offset="0" stop-color="#000" stop-opacity="1"/><stop offset="0.6" stop-color="#000" stop-opacity="0.7"/>
 <stop offset="1" stop-color="#000" stop-opacity="0"/></radialGradient>
<linearGradient id="nubesMascara" x1="0" y1="0" x2="0" y2="1">
 <stop offset="0" stop-color="#fff" stop-opacity="1"/><stop offset="0.42" stop-color="#fff" stop-opacity="0.8"/>
 <stop offset="0.58" stop-color="#fff" stop-opacity="0"/></linearGradient>
<mask id="mNubes"><rect width="1720" height="968" fill="url(#nubesMascara)"/></mask>
<filter id="nubesAltas" x="0" y="0" width="1" height="1" color-interpolation-filters="sRGB">
 <feTurbulence type="fractalNoise" baseFrequency="0.0022 0.0085" numOctaves="5" seed="11"/>
 <feColorMatrix type="matrix" values="0 0 0 0 0.16  0 0 0 0 0.13  0 0 0 0 0.26  2.6 0 0 0 -1.05"/>
</filter>
<filter id="nubesLuz" x="0" y="0" width="1" height="1" color-interpolation-filters="sRGB">
 <feTurbulence type="fractalNoise" baseFrequency="0.003 0.014" numOctaves="5" seed="4"/>
 <feColorMatrix type="matrix" values="0 0 0 0 0.98  0 0 0 0 0.66  0 0 0 0 0.50  3.0 0 0 0 -1.45"/>
</filter>
<filter id="nubesTormenta" x="0" y="0" width="1" height="1" color-interpolation-filters="sRGB">
 <feTurbulence type="fractalNoise" baseFrequency="0.004 0.007" numOctaves="5" seed="21"/>
 <feColorMatrix type="matrix" values="0 0 0 0 0.07  0 0 0 0 0.07  0 0 0 0 0.12  2.2 0 0 0 -0.55"/>
</filter>
<mask id="mTormenta"><rect width="1720" height="968" fill="url(#tormenta)"/></mask>
<filter id="manchasOscuras" x="0" y="0" width="1" height="1" color-interpolation-filters="sRGB">
 <feTurbulence type="fractalNoise" baseFrequency="0.012 0.04" numOctaves="4" seed="2"/>
 <feColorMatrix type="matrix" values="0 0 0 0 0.05  0 0 0 0 0.03  0 0 0 0 0.08  -2.2 0 0 0 1.05"/>
</filter>
<filter id="manchasClaras" x="0" y="0" width="1" height="1" color-interpolation-filters="sRGB">
 <feTurbulence type="fractalNoise" baseFrequency="0.02 0.06" numOctaves="3" seed="8"/>
 <feColorMatrix type="matrix" values="0 0 0 0 0.85  0 0 0 0 0.55  0 0 0 0 0.45  0 1.6 0 0 -0.78"/>
</filter>
<filter id="pincel" x="0" y="0" width="1" height="1">
 <feTurbulence type="fractalNoise" baseFrequency="0.035" numOctaves="2" seed="6" result="ruido"/>
 <feDisplacementMap in="SourceGraphic" in2="ruido" scale="6" xChannelSelector="R" yChannelSelector="G"/>
</filter>
<filter id="desenfoque4"><feGaussianBlur stdDeviation="4"/></filter>
<filter id="desenfoque2"><feGaussianBlur stdDeviation="1.6"/></filter>
<filter id="niebla" x="-0.2" y="-1" width="1.4" height="3"><feGaussianBlur stdDeviation="22 10"/></filter>
<filter id="brilloRayo" x="-0.5" y="-0.2" width="2" height="1.4"><feGaussianBlur stdDeviation="9"/></filter>
<filter id="resplandor" x="-1" y="-1" width="3" height="3"><feGaussianBlur stdDeviation="14"/></filter>
<filter id="halo" x="-1" y="-1" width="3" height="3"><feGaussianBlur stdDeviation="5"/></filter>
""" + "".join([luz_de_borde("bordeLuz", 3, 3, "#ffc66e", 0.85),
                    luz_de_borde("bordeLuzDer", -3, 3, "#ffc66e", 0.85),
                    luz_de_borde("bordeSol", 0, 4, "#ffe6b8", 0.38, 2.4,
                                 'x="-0.02" y="-0.1" width="1.04" height="1.2"'),
                    luz_de_borde("bordeLuzFrio", -3, 2, "#bcd4ff", 0.45)]) + """
<linearGradient id="lago" x1="0" y1="0" x2="0" y2="1">
 <stop offset="0" stop-color="#ffcf86"/><stop offset="0.35" stop-color="#c9805e"/>
 <stop offset="1" stop-color="#3b2c44"/></linearGradient>
<linearGradient id="montLejana" x1="0" y1="330" x2="0" y2="560" gradientUnits="userSpaceOnUse">
 <stop offset="0" stop-color="#e9c7b8"/><stop offset="0.3" stop-color="#a88aa4"/>
 <stop offset="1" stop-color="#d79a7c"/></linearGradient>
<linearGradient id="montMedia" x1="0" y1="0" x2="0" y2="1">
 <stop offset="0" stop-color="#5d4a6e"/><stop offset="1" stop-color="#8a6476"/></linearGradient>
<linearGradient id="colinaMedia" x1="0" y1="0" x2="0" y2="1">
 <stop offset="0" stop-color="#3a3048"/><stop offset="1" stop-color="#241d30"/></linearGradient>
<linearGradient id="colinaCerca" x1="0" y1="0" x2="0" y2="1">
 <stop offset="0" stop-color="#231b28"/><stop offset="1" stop-color="#0e0b12"/></linearGradient>
<radialGradient id="orbe"><stop offset="0" stop-color="#ffffff"/><stop offset="0.25" stop-color="#b9f3ff"/>
 <stop offset="1" stop-color="#3fb5ff" stop-opacity="0"/></radialGradient>
</defs>""")

    # sky, sun glow, clouds
    o.append('<g filter="url(#pincel)">')
    o.append('<rect width="1720" height="968" fill="url(#cielo)"/>')
    o.append('<rect width="1720" height="968" fill="url(#sol)"/>')
    o.append('<g mask="url(#mNubes)"><rect width="1720" height="968" filter="url(#nubesAltas)"/></g>')
    o.append('<g mask="url(#mNubes)" opacity="0.75"><rect width="1720" height="968" '
             'filter="url(#nubesLuz)"/></g>')
    o.append('<g mask="url(#mTormenta)"><rect width="1720" height="968" filter="url(#nubesTormenta)"/></g>')
    # sun rays
    rayos_sol = []
    for ang in (-62, -40, -24, -8, 9, 27, 46, 66):
        rayos_sol.append(f'<path d="M900 520 L{f(900 + 1100 * math.sin(math.radians(ang - 2.2)))} '
                         f'{f(520 - 1100 * math.cos(math.radians(ang - 2.2)))} '
                         f'L{f(900 + 1100 * math.sin(math.radians(ang + 2.2)))} '
                         f'{f(520 - 1100 * math.cos(math.radians(ang + 2.2)))} Z"/>')
    o.append('<g fill="#ffe3a6" opacity="0.07" filter="url(#resplandor)">' + "".join(rayos_sol) + "</g>")

    # a flight of birds over the valley
    aves = []
    for x, y, e in [(560, 262, 1.9), (602, 244, 1.5), (628, 274, 1.7), (664, 254, 1.3), (700, 236, 1.1),
                    (522, 284, 1.4), (736, 226, 0.9)]:
        aves.append(f"M{f(x - 12 * e)} {f(y - 4 * e)} Q{f(x - 5 * e)} {f(y - 6 * e)} {f(x)} {f(y + 1 * e)} "
                    f"Q{f(x + 5 * e)} {f(y - 6 * e)} {f(x + 12 * e)} {f(y - 4 * e)} "
                    f"Q{f(x + 5 * e)} {f(y - 3 * e)} {f(x)} {f(y + 4 * e)} Q{f(x - 5 * e)} {f(y - 3 * e)} "
                    f"{f(x - 12 * e)} {f(y - 4 * e)} Z")
    o.append(f'<path d="{" ".join(aves)}" fill="#2a2036" opacity="0.85"/>')

    # lightning (behind the near clouds of the storm, in front of the sky)
    trazos = rayo(1470, 30, 1505, 264, 5, 2) + rayo(1640, 40, 1690, 250, 9, 1)
    d = " ".join(trazos)
    o.append(f'<path d="{d}" fill="none" stroke="#9fc3ff" stroke-width="16" opacity="0.55" '
             'filter="url(#brilloRayo)"/>')
    o.append(f'<path d="{d}" fill="none" stroke="#dfeaff" stroke-width="4" stroke-linejoin="round" '
             'opacity="0.95" filter="url(#desenfoque2)"/>')
    o.append(f'<path d="{d}" fill="none" stroke="#ffffff" stroke-width="1.6" stroke-linejoin="round"/>')
    o.append('<ellipse cx="1500" cy="150" rx="180" ry="120" fill="#8fb0ff" opacity="0.16" '
             'filter="url(#resplandor)"/>')

    # far mountains (hazy, warm)
    lejana = cresta(-20, 1740, lambda x: 470 - 70 * math.exp(-((x - 560) / 260) ** 2)
                    - 110 * math.exp(-((x - 1180) / 230) ** 2), 6, 0.52, 46, 3)
    o.append(f'<g filter="url(#bordeSol)"><path d="{cerrado(lejana)}" fill="url(#montLejana)" opacity="0.85" '
             'filter="url(#desenfoque2)"/></g>')
    # middle mountains
    media = cresta(-20, 1740, lambda x: 540 - 90 * math.exp(-((x - 250) / 200) ** 2)
                   - 60 * math.exp(-((x - 1450) / 160) ** 2) + 20 * math.exp(-((x - 900) / 240) ** 2),
                   6, 0.55, 40, 8)
    o.append('<g filter="url(#bordeSol)">'
             + texturado(cerrado(media), "url(#montMedia)", "Media", 'opacity="0.92"', 0.5, 0.25) + "</g>")

    # mist over the valley
    for cx, cy, rx, ry, op in [(880, 560, 620, 30, 0.55), (380, 600, 420, 26, 0.45), (1350, 585, 380, 24, 0.5),
                               (900, 620, 760, 22, 0.35)]:
        o.append(f'<ellipse cx="{cx}" cy="{cy}" rx="{rx}" ry="{ry}" fill="#ffdcb0" opacity="{op}" '
                 'filter="url(#niebla)"/>')

    # lake with shimmering reflections
    o.append('<path d="M-20 600 C300 592 600 588 900 590 C1200 592 1500 596 1740 602 L1740 780 L-20 780 Z" '
             'fill="url(#lago)"/>')
    brillos = []
    r = random.Random(77)
    for _ in range(160):
        x = r.gauss(900, 230)
        y = r.uniform(596, 680)
        w = r.uniform(10, 46) * (1 - (y - 596) / 140)
        brillos.append(f'<rect x="{f(x)}" y="{f(y)}" width="{f(w)}" height="2.4" rx="1.2"/>')
    o.append('<g fill="#fff1c9" opacity="0.8">' + "".join(brillos) + "</g>")

    # ship on the lake
    o.append(barco(1090, 640, 0.95, "#2c2233", "#d9b48e"))
    o.append('<g opacity="0.22" transform="translate(0 1284) scale(1 -1)">'
             + barco(1090, 640, 0.95, "#2c2233", "#d9b48e") + "</g>")

    # castle hill (left) and cliff with the tower (right)
    cuerpo, luces, puerta = castillo(360, 528, "#2a2236", "#ffcf6a")
    o.append(f'<g filter="url(#bordeLuz)">{cuerpo}</g>{puerta}')
    o.append(f'<g filter="url(#halo)" opacity="0.9">{luces}</g>{luces}')
    # banners on the keep
    o.append('<path d="M382 256 L382 224 L384 224 L384 256 Z M384 226 L404 230 L398 236 L404 242 L384 240 Z" '
             'fill="#a8262b"/>')
    cerro = cresta(-20, 760, lambda x: 532 + 150 * (1 - math.exp(-((x - 360) / 250) ** 2))
                   + (0.25 * (x - 360) if x > 360 else 0), 5, 0.5, 14, 12)
    o.append(texturado(cerrado(cerro), "url(#colinaMedia)", "Cerro"))
    o.append(pinos([(200, 640, 0.9), (236, 652, 1.0), (500, 600, 0.8), (530, 612, 0.95), (560, 640, 1.1),
                    (150, 668, 1.2), (600, 668, 1.2)], "#241c2c"))

    acantilado = cresta(1120, 1740, lambda x: 660 - 130 * math.exp(-((x - 1500) / 130) ** 2)
                        + 60 * math.exp(-((x - 1160) / 60) ** 2), 5, 0.55, 18, 31)
    o.append(f'<g filter="url(#bordeLuzFrio)">{texturado(cerrado(acantilado), "#2b2434", "Acantilado")}</g>')
    # the tower: slim, slightly tapered, with a broken top
    torre = ("M1482 548 L1487 300 L1482 290 L1486 272 L1494 278 L1498 262 L1505 274 L1512 266 L1516 282 "
             "L1524 290 L1519 300 L1526 548 Z M1478 300 L1530 300 L1527 308 L1481 308 Z")
    o.append(f'<path d="{torre}" fill="#1f1a28" filter="url(#bordeLuzFrio)"/>')
    o.append('<rect x="1500" y="330" width="6" height="12" rx="2" fill="#cfe0ff"/>'
             '<rect x="1497" y="420" width="6" height="11" rx="2" fill="#ffcf6a"/>')
    o.append('<ellipse cx="1505" cy="270" rx="34" ry="26" fill="#e6efff" opacity="0.55" '
             'filter="url(#resplandor)"/>')

    # near hills
    cerca = cresta(-20, 1740, lambda x: 720 - 40 * math.exp(-((x - 1320) / 260) ** 2)
                   + 30 * math.exp(-((x - 820) / 300) ** 2), 5, 0.55, 22, 41)
    o.append(texturado(cerrado(cerca), "url(#colinaMedia)", "Cerca"))
    # a road winding down from the castle
    o.append('<path d="M360 528 C420 580 300 630 340 690 C370 740 260 780 230 968 L330 968 C340 800 420 760 '
             '392 690 C370 640 450 600 372 528 Z" fill="#6a5062" opacity="0.55" filter="url(#desenfoque2)"/>')
    o.append('<ellipse cx="860" cy="700" rx="900" ry="28" fill="#ffd0a0" opacity="0.22" filter="url(#niebla)"/>')

    # knights on the road (the nearer, the larger)
    caballeros = []
    for i, (x, y, e) in enumerate([(292, 712, 1.35), (334, 722, 1.45), (378, 734, 1.55), (232, 748, 1.7),
                                   (296, 764, 1.8), (358, 780, 1.9)]):
        caballeros.append(pieza(CABALLERO, x, y, e, "#18131d"))
        caballeros.append(pieza(ESCUDO, x, y, e, "#3b1e24" if i % 2 else "#2b2a3a"))
        caballeros.append(pieza(PICA, x, y, e, "#18131d"))
        if i in (1, 4):
            caballeros.append(pieza(ESTANDARTE, x, y, e, "#9e2228"))
    o.append(f'<g filter="url(#bordeLuzDer)">{"".join(caballeros)}</g>')

    # rider and mage (right foreground), with their shadows on the grass
    o.append('<ellipse cx="1330" cy="764" rx="150" ry="12" fill="#0b0810" opacity="0.6" '
             'filter="url(#desenfoque4)"/>')
    o.append('<g filter="url(#bordeLuz)">'
             + pieza(CABALLO, 1380, 600, 1.7, "#17121b", espejo=True)
             + pieza(JINETE, 1380, 600, 1.7, "#1c1620", espejo=True)
             + pieza(LANZA, 1380, 600, 1.7, "#1c1620", espejo=True)
             + pieza(MAGO, 1410, 620, 1.6, "#1a1422")
             + pieza(BACULO, 1410, 620, 1.6, "#2a2030") + "</g>")
    # the rider's red pennon and the mage's glowing orb
    o.append('<path d="M1277 522 L1254 527 L1276 534 Z" fill="#b3262c"/>')
    o.append('<circle cx="1484" cy="597" r="46" fill="url(#orbe)" opacity="0.9"/>'
             '<circle cx="1484" cy="597" r="5" fill="#ffffff"/>')
    o.append('<circle cx="1484" cy="597" r="100" fill="#5fc8ff" opacity="0.22" filter="url(#resplandor)"/>')
    o.append('<ellipse cx="1470" cy="700" rx="120" ry="60" fill="#5fc8ff" opacity="0.10" '
             'filter="url(#resplandor)"/>')

    # foreground ground, rocks and grass
    suelo = cresta(-20, 1740, lambda x: 880 - 60 * math.exp(-((x - 120) / 160) ** 2)
                   - 50 * math.exp(-((x - 1640) / 160) ** 2), 4, 0.6, 12, 55)
    o.append(texturado(cerrado(suelo), "url(#colinaCerca)", "Suelo", claras=0.12))
    hierba = []
    r = random.Random(91)
    for x, y in suelo[::2]:
        for _ in range(2):
            gx = x + r.uniform(-6, 6)
            alto = r.uniform(10, 30)
            inc = r.uniform(-8, 8)
            hierba.append(f"M{f(gx - 2)} {f(y + 4)} Q{f(gx + inc / 2)} {f(y - alto / 2)} {f(gx + inc)} "
                          f"{f(y - alto)} Q{f(gx + inc / 2 + 1)} {f(y - alto / 2)} {f(gx + 2)} {f(y + 4)} Z")
    o.append(f'<path d="{" ".join(hierba)}" fill="#0e0b12"/>')

    # fireflies and embers
    chispas = []
    r = random.Random(5)
    for _ in range(40):
        x, y = r.uniform(80, 1640), r.uniform(640, 900)
        chispas.append(f'<circle cx="{f(x)}" cy="{f(y)}" r="{f(r.uniform(1, 2.4))}"/>')
    o.append('<g fill="#ffd27a" opacity="0.7" filter="url(#desenfoque2)">' + "".join(chispas) + "</g>")
    o.append("</g></svg>")
    return "\n".join(o)


if __name__ == "__main__":
    destino = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fondo.svg")
    with open(destino, "w", encoding="utf-8") as fichero:
        fichero.write(svg() + "\n")
